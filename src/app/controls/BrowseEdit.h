#pragma once

#include <QLineEdit>

class QAction;
class QToolButton;

// A line edit with a folder button inside its trailing edge. The button opens the folder
// chooser (starting in the folder the box names, when it exists) and puts the chosen folder into
// the box, which raises textChanged like any other edit. The button takes the focus with Tab
// right after the box, so the chooser opens from the keyboard too.
class CBrowseEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit CBrowseEdit(QWidget* parent = nullptr);

    // Adds the folder button; the chooser is owned by `owner`.
    void Initialize(QWidget* owner);
    QAction* BrowseAction() const { return m_pBrowse; }
    QToolButton* BrowseButton() const { return m_pButton; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnBrowse();
    void PlaceButton();

    QWidget* m_pOwner = nullptr;
    QAction* m_pBrowse = nullptr;
    QToolButton* m_pButton = nullptr;
};
