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
}  // namespace cloudtext
