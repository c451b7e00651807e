#include "cloud/LoginSession.h"

#include "cloud/AccessCode.h"
#include "cloud/CloudTexts.h"
#include "cloud/LoginRequest.h"
#include "cloud/ServiceAddress.h"

LoginSession::LoginSession(CloudSharedStrings& shared, CloudSession& session)
    : m_shared(shared), m_session(session) {}

LoginResult LoginSession::ResolveRealAddress(const std::string& serviceAddress) {
    LoginResult result;
    if (m_shared.GetRealAddress().empty()) {
        // Resolved outside the lock; stored only when found, so a failure keeps nothing.
        const std::string resolved = GetRealAddress(serviceAddress, m_session);
        if (!resolved.empty()) {
            m_shared.SetRealAddress(resolved);
        }
    }
    if (m_shared.GetRealAddress().empty()) {
        result.outcome = LoginOutcome::NoConnection;
        result.message = cloudtext::kFailedToConnect;
        result.statusText = cloudtext::kStatusError;
        return result;
    }
    result.outcome = LoginOutcome::AddressReady;
    return result;
}

LoginResult LoginSession::LogIn(const std::string& userName, const std::string& password) {
    LoginResult result;
    if (userName.empty() || password.empty()) {
        result.outcome =
            userName.empty() ? LoginOutcome::MissingUserName : LoginOutcome::MissingPassword;
        result.message = userName.empty() ? cloudtext::kEnterUserName : cloudtext::kEnterPassword;
        return result;
    }
    m_strUserName = userName;
    const std::string realAddress = m_shared.GetRealAddress();
    const LoginAnswer answer = SendLoginRequest(realAddress, userName, password, m_session);
    result.answer = answer.text;
    if (answer.reply == LoginReply::ClientFailure) {
        result.outcome = LoginOutcome::ClientFailure;
        return result;
    }
    result.updateControls = true;
    if (answer.reply == LoginReply::Refused) {
        m_strUserName.clear();
        result.outcome = LoginOutcome::Refused;
        result.message = cloudtext::kLoginFailedBox + answer.text;
        result.loginLabel = cloudtext::kLoginFailed;
        return result;
    }
    m_bLoggedIn = true;
    result.outcome = LoginOutcome::Accepted;
    result.loginLabel = cloudtext::kLoggedAs + m_strUserName;
    result.loginButton = cloudtext::kLogoffButton;
    m_strAccountAccessCode = RequestAccessCode(realAddress, m_strUserName, m_session);
    m_shared.SetAccessCode(m_strAccountAccessCode);
    return result;
}

LoginResult LoginSession::LogIn(const std::string& serviceAddress, const std::string& userName,
                                const std::string& password) {
    if (userName.empty() || password.empty()) {
        return LogIn(userName, password);  // refused before anything is sent
    }
    LoginResult resolved = ResolveRealAddress(serviceAddress);
    if (resolved.outcome != LoginOutcome::AddressReady) {
        return resolved;
    }
    return LogIn(userName, password);
}

LoginResult LoginSession::LogOff() {
    m_bLoggedIn = false;
    m_strAccountAccessCode.clear();
    m_shared.SetAccessCode(std::string());
    LoginResult result;
    result.outcome = LoginOutcome::LoggedOff;
    result.loginLabel = cloudtext::kClickLoginFirst;
    result.loginButton = cloudtext::kLoginButton;
    result.updateControls = true;
    return result;
}
