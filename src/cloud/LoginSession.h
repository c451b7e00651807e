#pragma once

#include <atomic>
#include <string>

#include "cloud/CloudSession.h"
#include "cloud/CloudSharedStrings.h"
#include "cloud/LoginRequest.h"

enum class LoginOutcome {
    AddressReady,     // a real address is held: ask for the name and password next
    NoConnection,     // no real address could be had; the login dialog must not open
    MissingUserName,  // nothing was sent
    MissingPassword,  // nothing was sent
    Accepted,         // logged in
    Refused,          // the service said no (or answered with a status outside 2xx)
    ClientFailure,    // the request failed before an answer came: nothing changes, nothing shown
    LoggedOff,
};

// What the front end shows after a step. An empty text leaves that control as it is.
struct LoginResult {
    LoginOutcome outcome = LoginOutcome::ClientFailure;
    std::string answer;           // the service's answer text
    std::string message;          // a message box, when not empty
    std::string statusText;       // the status line beside the progress bar
    std::string loginLabel;       // the login state label
    std::string loginButton;      // the Login/Logoff button
    bool updateControls = false;  // the window recomputes which controls are enabled
    // The service could not be reached, or answered the login with a status outside 2xx: a
    // failure of the connection rather than the service's refusal, whatever the outcome shows.
    bool unreached = false;
    std::string cause;                       // why, in one escaped line, when unreached
    CauseKind causeKind = CauseKind::Other;  // what the person may try about the cause
};

// The requests of one login attempt and what they brought back, not yet taken into the session.
struct LoginExchange {
    std::string userName;
    bool sent = false;  // false when the name or the password was empty: nothing went out
    LoginAnswer answer;
    std::string accountAccessCode;  // asked for only when the login was accepted
};

// The login session of one front end, free of any UI: the window's Login button and the
// command line's --account both drive it.
//
//   Login:  ResolveRealAddress(serviceAddress) -> AddressReady? ask name and password ->
//           LogIn(name, password)
//   Logoff: LogOff()  (nothing is sent)
//
// The real address and the access code live in the shared strings (the upload worker uses them
// too); the user name, the logged-in flag and the account's access code live here.
class LoginSession {
public:
    explicit LoginSession(CloudSharedStrings& shared,
                          CloudSession& session = DefaultCloudSession());

    bool IsLoggedIn() const { return m_bLoggedIn; }
    const std::string& UserName() const { return m_strUserName; }
    const std::string& AccountAccessCode() const { return m_strAccountAccessCode; }

    // While the flag (which must outlive the session's requests) is set, a request of the
    // session ends within a moment, as a failure of the request. Null (the default): none.
    void SetCancelFlag(const std::atomic<bool>* cancel) { m_cancel = cancel; }

    // Keeps a held real address; asks the service address for one when none is held.
    LoginResult ResolveRealAddress(const std::string& serviceAddress);

    // The login request with the name and password the user gave. Accepted: logged in, and the
    // account's access code is requested and copied into the shared access code (even when
    // empty; a code holding anything but printable ASCII counts as empty). Refused: the user name
    // is forgotten and the answer is shown under "Login failed", its control characters escaped. A
    // client failure changes nothing but the user name, which keeps the typed name.
    LoginResult LogIn(const std::string& userName, const std::string& password);

    // LogIn in two halves, for a front end that keeps its own thread free while the service
    // answers. SendLogIn makes the requests and touches nothing of the session but the shared
    // strings (under their lock), so it may run on another thread; FinishLogIn then takes its
    // outcome in, on the thread that owns the session.
    LoginExchange SendLogIn(const std::string& userName, const std::string& password) const;
    LoginResult FinishLogIn(const LoginExchange& exchange);

    // Both steps, for a front end that has the name and password before it starts.
    LoginResult LogIn(const std::string& serviceAddress, const std::string& userName,
                      const std::string& password);

    LoginResult LogOff();

private:
    CloudSharedStrings& m_shared;
    CloudSession& m_session;
    const std::atomic<bool>* m_cancel = nullptr;
    std::string m_strUserName;
    bool m_bLoggedIn = false;
    std::string m_strAccountAccessCode;
};
