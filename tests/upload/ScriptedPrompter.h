#pragma once

#include <string>
#include <vector>

#include "support/Prompter.h"

// Answers every question with the next scripted answer (No once the script runs out) and keeps
// every text it was shown, so that a test sees exactly what the person would have seen.
class ScriptedPrompter : public Prompter {
public:
    explicit ScriptedPrompter(std::vector<bool> answers = {}) : m_answers(std::move(answers)) {}

    void Inform(const std::string& text) override { informed.push_back(text); }
    bool Confirm(const std::string& text) override {
        asked.push_back(text);
        if (m_answers.empty()) {
            return false;
        }
        const bool answer = m_answers.front();
        m_answers.erase(m_answers.begin());
        return answer;
    }

    std::vector<std::string> informed;
    std::vector<std::string> asked;

private:
    std::vector<bool> m_answers;
};
