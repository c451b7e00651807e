#include "cli/TerminalPrompter.h"

#include <chrono>

#include "cli/CliTexts.h"
#include "support/Console.h"

void TerminalPrompter::Inform(const std::string& text) {
    std::fprintf(m_out, "%s\n", text.c_str());
    std::fflush(m_out);
}

bool TerminalPrompter::Confirm(const std::string& text) {
    if (m_bAssumeYes) {
        return true;
    }
    std::fprintf(m_out, "%s%s", text.c_str(), kCliConfirmSuffix);
    std::fflush(m_out);
    // A Ctrl-C that came just before the read began would find nothing to interrupt: its flag is
    // looked at while no line has come.
    constexpr std::chrono::milliseconds kSlice{100};
    while (m_cancel != nullptr && m_in == stdin && !WaitForConsoleInput(kSlice)) {
        if (m_cancel->load()) {
            std::fputc('\n', m_out);
            return false;
        }
    }
    // Only the first character decides; the rest of the line is read and dropped.
    const int first = std::fgetc(m_in);
    int c = first;
    while (c != EOF && c != '\n') {
        c = std::fgetc(m_in);
    }
    if (first == EOF) {
        std::fputc('\n', m_out);
    }
    return first == 'y' || first == 'Y';
}
