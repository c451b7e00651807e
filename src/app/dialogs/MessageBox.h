#pragma once

#include <QDialog>
#include <QMessageBox>

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QScrollArea;

// The program's message box: a text with the warning icon and OK, or with the question icon and
// Yes and No, as the platform's boxes show them. A text taller than the screen scrolls inside the
// box, so that its buttons stay on the screen however many lines it holds (a DICOMDIR may name
// hundreds of patients, a service may answer a login with a whole page).
class CMessageBox : public QDialog {
    Q_OBJECT
public:
    // YesNoDefaultNo: Enter answers No, for a question whose Yes loses something.
    enum class Buttons { Ok, YesNo, YesNoDefaultNo };

    CMessageBox(QWidget* parent, const QString& caption, const QString& text, Buttons buttons);

    QMessageBox::Icon IconKind() const { return m_icon; }
    QString Text() const;
    // A second text under the first, in the platform's smaller informative style: why, and what
    // to try. Empty until set.
    void SetDetail(const QString& detail);
    QString Detail() const;
    QDialogButtonBox* ButtonBox() const { return m_pButtons; }
    QScrollArea* TextArea() const { return m_pScroll; }

protected:
    void showEvent(QShowEvent* event) override;
    // Y and N (the buttons' mnemonics) answer without Alt, as in the platform's boxes.
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FitToScreen();
    bool ScrollByKey(int key);

    QMessageBox::Icon m_icon;
    QGridLayout* m_pLayout = nullptr;
    QLabel* m_pText = nullptr;
    QLabel* m_pDetail = nullptr;
    QScrollArea* m_pScroll = nullptr;
    QDialogButtonBox* m_pButtons = nullptr;
};
