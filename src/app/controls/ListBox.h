#pragma once

#include <QListWidget>

// The upload list: a list widget that marks the keyboard focus with a frame round its contents,
// which the styles draw for an item only, so an empty list or one without a current item showed
// no sign of having the focus.
class CListBox : public QListWidget {
    Q_OBJECT
public:
    explicit CListBox(QWidget* parent = nullptr) : QListWidget(parent) {}

protected:
    void paintEvent(QPaintEvent* event) override;
};
