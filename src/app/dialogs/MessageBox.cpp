/*
 * Lays out an icon, a text in a scroll area, an optional detail and a row of buttons, and limits
 * the text's height by the screen. The constructor fixes the text label's size first; FitToScreen
 * then works out from it how much may show, and runs again from SetDetail and showEvent, when the
 * detail or the screen may have changed. Scrolling keys reach ScrollByKey through eventFilter
 * while a button has the focus, and otherwise through keyPressEvent, which also lets a button's
 * letter click it without Alt.
 */
#include "app/dialogs/MessageBox.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>

namespace {

// Wider lines wrap: a box as wide as the screen is no easier to read.
constexpr int kMaxTextWidthChars = 70;

}  // namespace

CMessageBox::CMessageBox(QWidget* parent, const QString& caption, const QString& text,
                         Buttons buttons)
    : QDialog(parent),
      m_icon(buttons == Buttons::Ok ? QMessageBox::Warning : QMessageBox::Question) {
    setObjectName(QStringLiteral("CMessageBox"));
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("labelIcon"));
    const int iconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    icon->setPixmap(style()
                        ->standardIcon(buttons == Buttons::Ok ? QStyle::SP_MessageBoxWarning
                                                              : QStyle::SP_MessageBoxQuestion,
                                       nullptr, this)
                        .pixmap(iconSize, iconSize));
    icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

    m_pText = new QLabel(this);
    m_pText->setObjectName(QStringLiteral("labelText"));
    // Text that looks like markup is shown as it stands.
    m_pText->setTextFormat(Qt::PlainText);
    m_pText->setText(text);
    m_pText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_pText->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    const QFontMetrics metrics(m_pText->font());
    // The rectangle is far larger than a message and no wrap flag is given, so lines break only at
    // newlines and this is the width of the longest one.
    const int widest = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, text).width();
    // With an average character of 7 pixels the limit is 490: a longest line of 800 gives 490 and
    // wraps, one of 300 stays at 300 unwrapped.
    const int textWidth = std::min(widest, metrics.averageCharWidth() * kMaxTextWidthChars);
    m_pText->setWordWrap(widest > textWidth);
    m_pText->setFixedWidth(std::max(textWidth, 1));
    // FitToScreen reads this height back from the label, so it must be fixed before that call, and
    // after the width and the wrapping it depends on.
    m_pText->setFixedHeight(m_pText->heightForWidth(m_pText->width()) > 0
                                ? m_pText->heightForWidth(m_pText->width())
                                : m_pText->sizeHint().height());

    m_pScroll = new QScrollArea(this);
    m_pScroll->setObjectName(QStringLiteral("scrollText"));
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area becomes the label's parent and owner; m_pText only keeps pointing to it.
    m_pScroll->setWidget(m_pText);
    m_pScroll->setFocusPolicy(Qt::NoFocus);
    // A line at a time for the arrows, as in a list.
    m_pScroll->verticalScrollBar()->setSingleStep(m_pText->fontMetrics().lineSpacing());

    m_pButtons =
        new QDialogButtonBox(buttons == Buttons::Ok ? QDialogButtonBox::Ok
                                                    : QDialogButtonBox::Yes | QDialogButtonBox::No,
                             this);
    m_pButtons->setCenterButtons(style()->styleHint(QStyle::SH_MessageBox_CenterButtons));
    connect(m_pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_pButtons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The button chosen here is the one Enter presses at first: Ok alone, Yes for YesNo, and No
    // for the remaining choice.
    QPushButton* first = m_pButtons->button(buttons == Buttons::Ok      ? QDialogButtonBox::Ok
                                            : buttons == Buttons::YesNo ? QDialogButtonBox::Yes
                                                                        : QDialogButtonBox::No);
    first->setDefault(true);
    first->setFocus();
    // The buttons would take the arrows to move between themselves; the text takes them first.
    for (QAbstractButton* button : m_pButtons->buttons()) {
        button->installEventFilter(this);
    }

    m_pLayout = new QGridLayout(this);
    m_pLayout->addWidget(icon, 0, 0);
    m_pLayout->addWidget(m_pScroll, 0, 1);
    // Row 1 is kept for the detail text.
    m_pLayout->addWidget(m_pButtons, 2, 0, 1, 2);
    // The dialog follows its layout's size hint, so it grows and shrinks by itself whenever
    // FitToScreen gives the scroll area a new size.
    m_pLayout->setSizeConstraint(QLayout::SetFixedSize);
    FitToScreen();
}

QString CMessageBox::Text() const {
    return m_pText->text();
}

void CMessageBox::SetDetail(const QString& detail) {
    // The label is made once; a later call only changes its text and size.
    if (m_pDetail == nullptr) {
        m_pDetail = new QLabel(this);
        m_pDetail->setObjectName(QStringLiteral("labelDetail"));
        m_pDetail->setTextFormat(Qt::PlainText);
        m_pDetail->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_pDetail->setWordWrap(true);
        m_pLayout->addWidget(m_pDetail, 1, 1);
    }
    m_pDetail->setText(detail);
    // As wide as the text above, or as the wrap width when the detail is the longer one.
    const QFontMetrics metrics(m_pDetail->font());
    const int widest = metrics.boundingRect(QRect(0, 0, 100000, 100000), 0, detail).width();
    const int wrapWidth = metrics.averageCharWidth() * kMaxTextWidthChars;
    // With a wrap width of 490 and a text 300 wide, a detail of 120 gets 300 and one of 900 gets
    // 490.
    m_pDetail->setFixedWidth(std::max({std::min(widest, wrapWidth), m_pText->width(), 1}));
    m_pDetail->setFixedHeight(m_pDetail->heightForWidth(m_pDetail->width()));
    // The detail takes height away from the text, so the text's share has to be worked out again.
    FitToScreen();
}

QString CMessageBox::Detail() const {
    return m_pDetail != nullptr ? m_pDetail->text() : QString();
}

void CMessageBox::showEvent(QShowEvent* event) {
    // The screen is known for sure only now, and it may be smaller than the one guessed.
    FitToScreen();
    QDialog::showEvent(event);
}

void CMessageBox::FitToScreen() {
    // The parent's screen is preferred, because the box itself may not have been placed yet.
    const QWidget* anchor = parentWidget() ? parentWidget() : this;
    const QScreen* screen = anchor->screen();
    // Three quarters of the screen at most: a box from edge to edge hides what it is about.
    const int available = (screen ? screen->availableGeometry().height() : 600) * 3 / 4;
    // Room for the title bar, which the window system adds outside the box.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this);
    const QMargins margins = m_pLayout->contentsMargins();
    // The height taken by everything but the scrolled text; the detail counts only once there is
    // one.
    const int chrome =
        titleBar + margins.top() + margins.bottom() + std::max(m_pLayout->verticalSpacing(), 0) +
        m_pButtons->sizeHint().height() +
        (m_pDetail != nullptr ? m_pDetail->height() + m_pLayout->verticalSpacing() : 0);
    const int textHeight = m_pText->height();
    // On a screen with 1000 pixels available the box may take 750; if 150 go to the rest, 600 are
    // left, so a text of 900 scrolls and one of 400 shows whole. At least three lines stay
    // visible, even when the rest leaves less room than that.
    const int room = std::max(available - chrome, 3 * m_pText->fontMetrics().lineSpacing());
    const bool scrolls = textHeight > room;
    m_pScroll->setVerticalScrollBarPolicy(scrolls ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    // The scroll bar's width is added to the text's, so the bar does not cover the ends of the
    // lines, which no horizontal bar could bring into view.
    m_pScroll->setFixedSize(
        m_pText->width() + (scrolls ? m_pScroll->verticalScrollBar()->sizeHint().width() : 0),
        std::min(textHeight, room));
}

// The keys that move through a text taller than the box, while the buttons keep the focus (and
// Enter and Space).
bool CMessageBox::ScrollByKey(int key) {
    QScrollBar* bar = m_pScroll->verticalScrollBar();
    switch (key) {
        case Qt::Key_Up:
            bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
            return true;
        case Qt::Key_Down:
            bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
            return true;
        case Qt::Key_PageUp:
            bar->triggerAction(QAbstractSlider::SliderPageStepSub);
            return true;
        case Qt::Key_PageDown:
            bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
            return true;
        case Qt::Key_Home:
            bar->triggerAction(QAbstractSlider::SliderToMinimum);
            return true;
        case Qt::Key_End:
            bar->triggerAction(QAbstractSlider::SliderToMaximum);
            return true;
        default:
            return false;
    }
}

bool CMessageBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Arrows on the keypad carry KeypadModifier, so it is masked out; with Shift, Ctrl or Alt
        // the key goes on to the button.
        if ((key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && ScrollByKey(key->key())) {
            // True ends the event here, before the button can move the focus with it.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CMessageBox::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && ScrollByKey(event->key())) {
        return;
    }
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        for (QAbstractButton* button : m_pButtons->buttons()) {
            // The typed key is joined with Alt to compare it with the button's mnemonic: for a
            // button labelled "&Yes", Y becomes Alt+Y and matches.
            const QKeyCombination withAlt(Qt::AltModifier, static_cast<Qt::Key>(event->key()));
            if (QKeySequence::mnemonic(button->text()) == QKeySequence(withAlt)) {
                button->click();
                return;
            }
        }
    }
    // Whatever is left, Esc among it, gets the usual treatment of a dialog.
    QDialog::keyPressEvent(event);
}
