/*
 * Passes the workflow's notices and questions to the window's message boxes.
 */
#include "app/WindowPrompter.h"

#include "app/UiSeams.h"

void CWindowPrompter::Inform(const std::string& text) {
    ShowMessage(m_pParent, text);
}

bool CWindowPrompter::Confirm(const std::string& text) {
    return AskYesNo(m_pParent, text);
}
