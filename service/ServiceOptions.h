#pragma once

#include <cstdint>
#include <string>

// What the command line asks for. Fault options exist only for tests and are off unless given.
struct ServiceOptions {
    enum class Command { Serve, AddUser, List, Help, Version };
    Command command = Command::Serve;
    std::string userName;  // for adduser
    std::string listCode;  // for list: one code's files; empty: every code
    bool json = false;     // for list

    std::string listenHost = "127.0.0.1";
    int listenPort = 8080;
    bool allowRemote = false;
    bool allowRemoteHttp = false;  // plain HTTP on a non-loopback address, meant
    std::string tlsCert;           // PEM files; both or neither
    std::string tlsKey;
    int maxConnectionsPerAddress = 128;
    std::string dataDir;                                    // empty: DefaultDataDir()
    std::uint64_t maxUploadBytes = std::uint64_t(2) << 30;  // per file part
    bool quiet = false;
    // What getRealAddress answers; empty: the service's own address. A benchmark puts a proxy
    // in front of the service and names the proxy here, so every later request goes through it.
    std::string realAddress;

    int failUploadNth = 0;  // test option: answer 500 to this uploadC request (1-based)
    std::string clockFile;  // test option: the time, as seconds since 1970, is read from here

    bool UsesTls() const { return !tlsCert.empty(); }
};

// The options that tests drive the service with (--fail-upload-nth, --clock-file) are taken only
// when
// `testOptions` is set, as in the tests' own build of the program; the installed program
// refuses them as unknown, and its usage does not name them.
bool ParseServiceOptions(int argc, const char* const* argv, ServiceOptions& options,
                         std::string& error, bool testOptions);
std::string ServiceUsage(bool testOptions);

// $XDG_DATA_HOME/cirrolift-service, else ~/.local/share/cirrolift-service.
std::string DefaultDataDir();

// True for 127.0.0.0/8 and ::1.
bool IsLoopbackAddress(const std::string& host);

// "http://HOST:PORT" (or https) with an IPv6 host in brackets; no trailing slash.
std::string BaseUrlFor(const std::string& host, int port, bool tls = false);
