#include "cli/TerminalPrompter.h"

#include "cli/CliTexts.h"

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
