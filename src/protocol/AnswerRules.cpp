/*
 * Judges what the service answers, plus codes typed by hand, as pure checks on strings.
 */
#include "protocol/AnswerRules.h"

#include "support/TextRules.h"

std::string TruncateAnswer(const std::string& body) {
    // The length cut comes first, so a NUL beyond it plays no part. Without a NUL, find gives npos
    // and substr keeps everything.
    const std::string kept = body.substr(0, kMaxAnswerBytes);
    return kept.substr(0, kept.find('\0'));
}

std::string RealAddressFromAnswer(const std::string& answer) {
    return answer.find("<html>") == std::string::npos ? answer : std::string();
}

bool IsLoginAccepted(const std::string& answer) {
    return EqualsNoCase(answer, kLoginAccepted);
}

bool IsAcceptedAccessCode(const std::string& code) {
    return code.size() >= kMinUploadAccessCodeLength;
}

bool IsUsableAccessCode(const std::string& code) {
    return code.size() >= kMinUploadAccessCodeLength && IsPrintableAscii(code) &&
           code.find(' ') == std::string::npos;
}
