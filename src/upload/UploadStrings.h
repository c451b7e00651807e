#pragma once

#include <mutex>
#include <string>

#include "cloud/CloudSharedStrings.h"

// The two strings that the upload worker shares with its front end: the access code the next
// upload uses and the real address the service reported. The front end owns one of these for
// its lifetime; the upload job points at it, and so does its login session. Every read or write
// takes m_csUploadStrings for the copy or the assignment only, never across a request, a prompt or
// a message.
class CUploadStrings : public CloudSharedStrings {
public:
    std::string GetAccessCode() const;
    void SetAccessCode(const std::string& code) override;

    std::string GetRealAddress() const override;
    void SetRealAddress(const std::string& address) override;

    // Both under one hold, as the worker takes them when it starts.
    void Get(std::string& realAddress, std::string& accessCode) const;

private:
    mutable std::mutex m_csUploadStrings;
    std::string m_strAccessCode;
    std::string m_strRealAddress;
};
