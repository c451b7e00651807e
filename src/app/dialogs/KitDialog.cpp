#include "app/dialogs/KitDialog.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// A push or tool button that has the focus takes Enter for itself, as the platform's buttons
// do; check boxes and radio buttons leave it to the default button.
QAbstractButton* FocusedButton(QWidget* focused) {
    if (qobject_cast<QToolButton*>(focused) != nullptr ||
        qobject_cast<QPushButton*>(focused) != nullptr) {
        return static_cast<QAbstractButton*>(focused);
    }
    return nullptr;
}

}  // namespace

void CKitDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const bool plain =
        event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier;
    QAbstractButton* focused = FocusedButton(focusWidget());
    QAbstractButton* target = focused != nullptr ? focused : m_pDefault;
    if (enter && plain && target != nullptr) {
        if (target->isEnabled()) {
            target->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
