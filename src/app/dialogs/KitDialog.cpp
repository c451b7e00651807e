#include "app/dialogs/KitDialog.h"

#include <QAbstractButton>
#include <QKeyEvent>

void CKitDialog::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier && m_pDefault) {
        if (m_pDefault->isEnabled()) {
            m_pDefault->click();
        }
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
