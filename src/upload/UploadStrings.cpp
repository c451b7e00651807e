/*
 * Guards the access code and real address with one mutex; getters hand out copies, so no caller
 * keeps a reference into the guarded strings.
 */
#include "upload/UploadStrings.h"

std::string CUploadStrings::GetAccessCode() const {
    std::lock_guard<std::mutex> lock(m_csUploadStrings);
    return m_strAccessCode;
}

void CUploadStrings::SetAccessCode(const std::string& code) {
    std::lock_guard<std::mutex> lock(m_csUploadStrings);
    m_strAccessCode = code;
}

std::string CUploadStrings::GetRealAddress() const {
    std::lock_guard<std::mutex> lock(m_csUploadStrings);
    return m_strRealAddress;
}

void CUploadStrings::SetRealAddress(const std::string& address) {
    std::lock_guard<std::mutex> lock(m_csUploadStrings);
    m_strRealAddress = address;
}

void CUploadStrings::Get(std::string& realAddress, std::string& accessCode) const {
    // The mutex is not recursive, so the members are read directly: calling the getters here would
    // lock it twice.
    std::lock_guard<std::mutex> lock(m_csUploadStrings);
    realAddress = m_strRealAddress;
    accessCode = m_strAccessCode;
}
