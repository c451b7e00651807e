#include "app/controls/BrowseEdit.h"

#include <QAction>
#include <QDir>

#include "app/UiSeams.h"
#include "app/resources/AppImages.h"

CBrowseEdit::CBrowseEdit(QWidget* parent) : QLineEdit(parent) {}

void CBrowseEdit::Initialize(QWidget* owner) {
    m_pOwner = owner;
    if (m_pBrowse) {
        return;
    }
    m_pBrowse = addAction(AppImage(IDB_FOLDER), TrailingPosition);
    m_pBrowse->setObjectName(QStringLiteral("actionBrowseFolder"));
    m_pBrowse->setToolTip(tr("Choose a folder"));
    connect(m_pBrowse, &QAction::triggered, this, &CBrowseEdit::OnBrowse);
}

void CBrowseEdit::OnBrowse() {
    const QString chosen = ChooseFolder(m_pOwner ? m_pOwner : window(), text());
    if (!chosen.isEmpty()) {
        setText(QDir::toNativeSeparators(chosen));
    }
}
