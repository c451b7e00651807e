#pragma once

#include <QDialog>

class QAbstractButton;

// A dialog whose default button is one of the kit's tool buttons: Enter clicks it (when it is
// enabled) the way Enter presses a dialog's default push button. Esc rejects as usual.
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
