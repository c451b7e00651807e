#pragma once

// The login session's fixed texts, spelled exactly as the user sees them.
namespace cloudtext {
inline constexpr const char* kClickLoginFirst = "Click Login... first";
inline constexpr const char* kLoggedAs = "Logged as ";  // followed by the user name
inline constexpr const char* kLoginFailed = "Login failed";
inline constexpr const char* kLoginFailedBox = "Login failed\n";  // followed by the answer
inline constexpr const char* kFailedToConnect = "Failed to connect to the Norvane Cloud";
inline constexpr const char* kStatusError = "Error";
inline constexpr const char* kLoginButton = "Login...";
inline constexpr const char* kLogoffButton = "Logoff...";
inline constexpr const char* kEnterUserName = "Enter user name first";
inline constexpr const char* kEnterPassword = "Enter password first";
// The settings dialog refuses an address it could never reach (an empty one is taken).
inline constexpr const char* kBadServiceAddress =
    "The address must start with http:// or https:// and name a host.";

// A request stopped by its caller.
inline constexpr const char* kRequestCancelled = "Request cancelled";
// A try whose kept-alive connection was dead, which the transport made again on a fresh one.
inline constexpr const char* kSentAgainByTransport =
    "the kept connection closed before an answer; sent again on a fresh one";
// An HTTP/2 stream the service refused unprocessed (as a server does past its requests per
// connection), sent again on a new connection.
inline constexpr const char* kRefusedStreamSentAgain =
    "the service refused the stream without processing it; sent again on a new connection";

// The causes put after a fixed text ("Failed to connect to the Norvane Cloud: ...").
inline constexpr const char* kAnsweredHttp = "the service answered HTTP ";  // then the status
inline constexpr const char* kNotAnHttpAddress =
    "not an http or https address with a host and a valid port: ";  // then the address
inline constexpr const char* kErrorPageNotAddress =
    "the service answered an error page, not an address";
inline constexpr const char* kUnusableRealAddress =
    "the real address the service gave is not an http or https address: ";  // then the answer
inline constexpr const char* kUnusableAccessCode =
    "the access code the service gave is empty or shorter than 8 characters";

// What to try, after the cause of a failed request.
inline constexpr const char* kAdviceConnection =
    "Check the network connection and the address in Settings.";
inline constexpr const char* kAdviceCertificate =
    "The service's certificate is not trusted. Check the address, or ask your administrator.";
inline constexpr const char* kAdviceServiceFault =
    "The Norvane Cloud reported a problem. Try again later.";
}  // namespace cloudtext
