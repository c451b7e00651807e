#pragma once

#include <QLineEdit>

class QAction;

// A line edit with a folder button inside its trailing edge. The button opens the folder
// chooser (starting in the folder the box names, when it exists) and puts the chosen folder into
// the box, which raises textChanged like any other edit.
class CBrowseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CBrowseEdit(QWidget* parent = nullptr);

    // Adds the folder button; the chooser is owned by `owner`.
    void Initialize(QWidget* owner);
    QAction* BrowseAction() const { return m_pBrowse; }

private:
    void OnBrowse();

    QWidget* m_pOwner = nullptr;
    QAction* m_pBrowse = nullptr;
};
