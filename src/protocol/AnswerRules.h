#pragma once

#include <cstddef>
#include <string>

// How much of an answer body the client keeps: the first kMaxAnswerBytes bytes, up to the first
// NUL. The rest is read and dropped.
constexpr std::size_t kMaxAnswerBytes = 10239;
std::string TruncateAnswer(const std::string& body);

// A real-address answer that contains "<html>" (in this letter case) is an error page, not an
// address: the result is then empty. Otherwise the answer is the address, untrimmed.
std::string RealAddressFromAnswer(const std::string& answer);

// A login is accepted when the whole answer is "OK" in any letter case (no blanks, no line end).
constexpr char kLoginAccepted[] = "OK";
bool IsLoginAccepted(const std::string& answer);

// The test of an access code, the service's or one given on the command line: at least
// kMinUploadAccessCodeLength bytes, all printable ASCII but the blank. A code is shown, typed
// and copied by people, and travels in every request of an upload: one holding a control
// character, a line break or a blank is as unusable as a short one.
constexpr std::size_t kMinUploadAccessCodeLength = 8;
bool IsUsableAccessCode(const std::string& code);
