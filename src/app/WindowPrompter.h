#pragma once

#include "support/Prompter.h"

class QWidget;

// The window's answers to the upload workflow's questions: message boxes owned by the window.
class CWindowPrompter : public Prompter {
public:
    explicit CWindowPrompter(QWidget* parent) : m_pParent(parent) {}

    void Inform(const std::string& text) override;
    bool Confirm(const std::string& text) override;

private:
    QWidget* m_pParent;
};
