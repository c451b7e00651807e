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

// The test of a code the service gave for an upload: at least kMinUploadAccessCodeLength bytes.
// Its form is the service's business: a blank or a trailing line break stays part of the code,
// which travels unchanged in every request and is escaped wherever it is shown.
constexpr std::size_t kMinUploadAccessCodeLength = 8;
bool IsAcceptedAccessCode(const std::string& code);

// The test of a code a person typed (on the command line): as long as the service's, and all
// printable ASCII but the blank, since a typed blank or control character is a slip, not a code.
bool IsUsableAccessCode(const std::string& code);
