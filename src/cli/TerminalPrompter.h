#pragma once

#include <atomic>
#include <cstdio>
#include <string>

#include "support/Prompter.h"

// The person at the terminal: messages go to standard error; a question is shown there too and
// answered by one line of standard input, Yes when it begins with y or Y. The end of input, or
// anything else, is No. With assumeYes every question is answered Yes without asking. Setting
// `cancel` (optional) ends a question on standard input within a moment, as No.
class TerminalPrompter : public Prompter {
public:
    TerminalPrompter(bool assumeYes, std::FILE* in = stdin, std::FILE* out = stderr,
                     const std::atomic<bool>* cancel = nullptr)
        : m_bAssumeYes(assumeYes), m_in(in), m_out(out), m_cancel(cancel) {}

    void Inform(const std::string& text) override;
    bool Confirm(const std::string& text) override;

private:
    bool m_bAssumeYes;
    std::FILE* m_in;
    std::FILE* m_out;
    const std::atomic<bool>* m_cancel;
};
