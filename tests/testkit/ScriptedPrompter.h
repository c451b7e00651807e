#pragma once

#include <deque>
#include <string>
#include <vector>

#include "support/Prompter.h"

// Answers each question with the next scripted answer, then with `otherwise` once the script has
// run out, and keeps every text it was shown, so that a test sees exactly what the person would
// have seen.
class ScriptedPrompter : public Prompter {
public:
    explicit ScriptedPrompter(std::vector<bool> answers = {}, bool otherwise = false)
        : m_answers(answers.begin(), answers.end()), m_bOtherwise(otherwise) {}

    void Inform(const std::string& text) override { informed.push_back(text); }
    bool Confirm(const std::string& text) override {
        asked.push_back(text);
        if (m_answers.empty()) {
            return m_bOtherwise;
        }
        const bool answer = m_answers.front();
        m_answers.pop_front();
        return answer;
    }

    std::vector<std::string> informed;
    std::vector<std::string> asked;

private:
    std::deque<bool> m_answers;
    bool m_bOtherwise;
};
