/*
 * A line edit with a folder button inside its right edge. Initialize builds the action and button,
 * resizeEvent keeps the button in place, and a click opens the folder chooser at the current text
 * and writes the choice back.
 */
#include "app/controls/BrowseEdit.h"

#include <QAction>
#include <QDir>
#include <QStyle>
#include <QToolButton>

#include "app/UiSeams.h"
#include "app/resources/AppImages.h"

CBrowseEdit::CBrowseEdit(QWidget* parent) : QLineEdit(parent) {}

void CBrowseEdit::Initialize(QWidget* owner) {
    m_pOwner = owner;
    // A second call only changes the owner, so the button and its connection are not made twice.
    if (m_pBrowse) {
        return;
    }
    m_pBrowse = new QAction(AppImage(IDB_FOLDER), tr("Choose a folder"), this);
    m_pBrowse->setObjectName(QStringLiteral("actionBrowseFolder"));
    m_pBrowse->setToolTip(tr("Choose a folder"));
    connect(m_pBrowse, &QAction::triggered, this, &CBrowseEdit::OnBrowse);

    // A button of its own rather than the edit's action slot: those never take the focus.
    m_pButton = new QToolButton(this);
    m_pButton->setObjectName(QStringLiteral("btnBrowseFolder"));
    m_pButton->setDefaultAction(m_pBrowse);
    m_pButton->setAutoRaise(true);
    m_pButton->setFocusPolicy(Qt::StrongFocus);
    m_pButton->setCursor(Qt::ArrowCursor);
    QWidget::setTabOrder(this, m_pButton);
    PlaceButton();
}

void CBrowseEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    PlaceButton();
}

void CBrowseEdit::PlaceButton() {
    if (!m_pButton) {
        return;
    }
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int side = height() - 2 * frame;
    // With a height of 24 and a frame of 2, side is 20 and the icon at most 16; it never goes
    // below 8.
    const int icon = std::max(std::min(AppImageSize(IDB_FOLDER).height(), side - 4), 8);
    m_pButton->setIconSize(QSize(icon, icon));
    m_pButton->setGeometry(width() - frame - side, frame, side, side);
    // Keeps the text from running under the button.
    setTextMargins(0, 0, side, 0);
}

void CBrowseEdit::OnBrowse() {
    const QString chosen = ChooseFolder(m_pOwner ? m_pOwner : window(), text());
    if (!chosen.isEmpty()) {
        setText(QDir::toNativeSeparators(chosen));
    }
}
