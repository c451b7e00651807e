#pragma once

#include <string>

// Base of the support classes that never throw: each operation records why it
// failed here, and the caller carries on with its default.
class CLxLibError {
public:
    CLxLibError() = default;
    virtual ~CLxLibError() = default;

    void SetErrorText(const char* text) { m_strErrorText = text ? text : ""; }
    const std::string& GetErrorText() const { return m_strErrorText; }

protected:
    std::string m_strErrorText;
};
