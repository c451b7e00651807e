/*
 * Takes a login from address lookup to the texts a front end shows. The LogIn that is given a
 * service address runs ResolveRealAddress and then the shorter LogIn, which passes the
 * LoginExchange made by SendLogIn straight to FinishLogIn. SendLogIn posts to whatever real
 * address the shared strings hold, so the lookup has to succeed first. Session fields change only
 * in FinishLogIn and LogOff, which is why SendLogIn can be const.
 */
#include "cloud/LoginSession.h"

#include "cloud/AccessCode.h"
#include "cloud/CloudTexts.h"
#include "cloud/ServiceAddress.h"
#include "support/TextRules.h"

LoginSession::LoginSession(CloudSharedStrings& shared, CloudSession& session)
    : m_shared(shared), m_session(session) {}

LoginResult LoginSession::ResolveRealAddress(const std::string& serviceAddress) {
    LoginResult result;
    if (m_shared.GetRealAddress().empty()) {
        // Resolved outside the lock; stored only when found, so a failure keeps nothing.
        const RealAddressLookup resolved =
            LookUpRealAddress(serviceAddress, m_session, OneTry(), m_cancel);
        if (!resolved.address.empty()) {
            m_shared.SetRealAddress(resolved.address);
        }
        result.cause = resolved.cause;
        result.causeKind = resolved.causeKind;
    }
    // Reads the shared strings again instead of testing the lookup's result, so an address stored
    // there meanwhile by another user of them counts as success too.
    if (m_shared.GetRealAddress().empty()) {
        result.outcome = LoginOutcome::NoConnection;
        result.message = cloudtext::kFailedToConnect;
        result.statusText = cloudtext::kStatusError;
        result.unreached = true;
        return result;
    }
    result.outcome = LoginOutcome::AddressReady;
    return result;
}

LoginResult LoginSession::LogIn(const std::string& userName, const std::string& password) {
    return FinishLogIn(SendLogIn(userName, password));
}

LoginExchange LoginSession::SendLogIn(const std::string& userName,
                                      const std::string& password) const {
    LoginExchange exchange;
    exchange.userName = userName;
    if (userName.empty() || password.empty()) {
        return exchange;
    }
    exchange.sent = true;
    // One copy serves both requests, so the access code is asked of the same address that accepted
    // the login.
    const std::string realAddress = m_shared.GetRealAddress();
    exchange.answer = SendLoginRequest(realAddress, userName, password, m_session, m_cancel);
    if (exchange.answer.reply == LoginReply::Accepted) {
        exchange.accountAccessCode =
            RequestAccessCode(realAddress, userName, m_session, OneTry(), m_cancel);
    }
    return exchange;
}

LoginResult LoginSession::FinishLogIn(const LoginExchange& exchange) {
    LoginResult result;
    // Has to come before the reply is looked at: an unsent exchange still holds the default reply
    // ClientFailure and would end without a message. With both fields empty, the name is asked for
    // first.
    if (!exchange.sent) {
        const bool noName = exchange.userName.empty();
        result.outcome = noName ? LoginOutcome::MissingUserName : LoginOutcome::MissingPassword;
        result.message = noName ? cloudtext::kEnterUserName : cloudtext::kEnterPassword;
        return result;
    }
    m_strUserName = exchange.userName;
    result.answer = exchange.answer.text;
    result.cause = exchange.answer.cause;
    result.causeKind = exchange.answer.causeKind;
    // Independent of the outcome: a 502 comes back as Refused with a cause, so unreached is true,
    // while a 401 is Refused with no cause and unreached stays false.
    result.unreached = !result.cause.empty();
    if (exchange.answer.reply == LoginReply::ClientFailure) {
        result.outcome = LoginOutcome::ClientFailure;
        return result;
    }
    result.updateControls = true;
    if (exchange.answer.reply == LoginReply::Refused) {
        m_strUserName.clear();
        result.outcome = LoginOutcome::Refused;
        result.message = cloudtext::kLoginFailedBox + EscapeControlChars(exchange.answer.text);
        result.loginLabel = cloudtext::kLoginFailed;
        return result;
    }
    m_bLoggedIn = true;
    result.outcome = LoginOutcome::Accepted;
    result.loginLabel = cloudtext::kLoggedAs + m_strUserName;
    result.loginButton = cloudtext::kLogoffButton;
    m_strAccountAccessCode = exchange.accountAccessCode;
    // Replaces the shared code even with an empty one, so that no earlier code stays in use under
    // this login.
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

// The real address stays in the shared strings, so the next login skips the lookup.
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
