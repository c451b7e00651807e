#pragma once

#include <QDialog>

class QAbstractButton;

// A dialog whose default button is one of the kit's tool buttons: Enter clicks the button that
// has the focus, and the default one (when it is enabled) when no button has it, the way Enter
// works in the platform's dialogs. Esc rejects as usual.
class CKitDialog : public QDialog {
    Q_OBJECT
public:
    explicit CKitDialog(QWidget* parent = nullptr) : QDialog(parent) {}

protected:
    void SetDefaultButton(QAbstractButton* button) { m_pDefault = button; }
    void keyPressEvent(QKeyEvent* event) override;

private:
    QAbstractButton* m_pDefault = nullptr;
};
