#pragma once

#include <string>

// The two strings a login shares with a running upload: the real address and the access code
// the next upload uses. The front end keeps them behind its lock; each call is one locked copy or
// assignment, never held across a request.
class CloudSharedStrings {
public:
    virtual ~CloudSharedStrings() = default;
    virtual std::string GetRealAddress() const = 0;
    virtual void SetRealAddress(const std::string& address) = 0;
    virtual void SetAccessCode(const std::string& code) = 0;
};
