#pragma once

#include <QWidget>

class QToolButton;

// A pair of small arrow buttons beside a number box. It keeps no value and changes no buddy
// text of its own accord; the window only enables and disables it with its box.
class CUpDownControl : public QWidget {
    Q_OBJECT
public:
    explicit CUpDownControl(QWidget* parent = nullptr);

    QToolButton* UpButton() const { return m_pUp; }
    QToolButton* DownButton() const { return m_pDown; }

private:
    QToolButton* m_pUp;
    QToolButton* m_pDown;
};
