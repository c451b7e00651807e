#pragma once

#include "cloud/CloudSharedStrings.h"
#include "upload/UploadStrings.h"

// Lets the login session reach the window's access code and real address, the same two strings
// (under the same lock) that the upload worker uses.
class CWindowSharedStrings : public CloudSharedStrings {
public:
    explicit CWindowSharedStrings(CUploadStrings& strings) : m_strings(strings) {}

    std::string GetRealAddress() const override { return m_strings.GetRealAddress(); }
    void SetRealAddress(const std::string& address) override { m_strings.SetRealAddress(address); }
    void SetAccessCode(const std::string& code) override { m_strings.SetAccessCode(code); }

private:
    CUploadStrings& m_strings;
};
