/*
 * Stacks two arrow buttons without a gap into a widget of fixed size, 16 by 22 pixels, and
 * connects nothing to their clicks.
 */
#include "app/controls/UpDownControl.h"

#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton* MakeArrow(Qt::ArrowType arrow, const char* name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setArrowType(arrow);
    // A click on an arrow leaves the focus where it was, and Tab passes the pair by.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAutoRepeat(true);
    button->setFixedSize(16, 11);
    return button;
}

}  // namespace

CUpDownControl::CUpDownControl(QWidget* parent)
    : QWidget(parent),
      m_pUp(MakeArrow(Qt::UpArrow, "upButton", this)),
      m_pDown(MakeArrow(Qt::DownArrow, "downButton", this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_pUp);
    layout->addWidget(m_pDown);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
