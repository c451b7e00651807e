#include "ServiceOptions.h"

#include <arpa/inet.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace {

// "ADDRESS:PORT" or "[V6ADDRESS]:PORT"; "localhost" means 127.0.0.1.
bool ParseListen(const std::string& text, std::string& host, int& port) {
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) {
        return false;
    }
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    unsigned char buffer[sizeof(in6_addr)];
    bool literal = inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
                   inet_pton(AF_INET6, host.c_str(), buffer) == 1;
    std::string digits = text.substr(colon + 1);
    if (!literal || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    port = std::atoi(digits.c_str());
    return port <= 65535;
}

bool ParseSize(const std::string& text, std::uint64_t& bytes) {
    if (text.empty() || text.size() > 16 || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    std::string suffix = end;
    int shift = suffix.empty()  ? 0
                : suffix == "K" ? 10
                : suffix == "M" ? 20
                : suffix == "G" ? 30
                                : -1;
    if (shift < 0 || value == 0 || value > (std::uint64_t(1) << (50 - shift))) {
        return false;
    }
    bytes = value << shift;
    return true;
}

bool ParsePositive(const std::string& text, int& number) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::atoi(text.c_str());
    return number > 0;
}

}  // namespace

bool ParseServiceOptions(int argc, const char* const* argv, ServiceOptions& options,
                         std::string& error) {
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        if (arg == "-h" || arg == "--help") {
            options.command = ServiceOptions::Command::Help;
            return true;
        } else if (arg == "-V" || arg == "--version") {
            options.command = ServiceOptions::Command::Version;
            return true;
        } else if (arg == "--listen") {
            if (!value(text) || !ParseListen(text, options.listenHost, options.listenPort)) {
                error =
                    error.empty() ? "--listen wants ADDRESS:PORT with a numeric address" : error;
                return false;
            }
        } else if (arg == "--data") {
            if (!value(options.dataDir) || options.dataDir.empty()) {
                error = error.empty() ? "--data wants a folder" : error;
                return false;
            }
        } else if (arg == "--max-upload") {
            if (!value(text) || !ParseSize(text, options.maxUploadBytes)) {
                error = error.empty() ? "--max-upload wants a size such as 512M" : error;
                return false;
            }
        } else if (arg == "--fail-upload-nth") {
            if (!value(text) || !ParsePositive(text, options.failUploadNth)) {
                error = error.empty() ? "--fail-upload-nth wants a number from 1" : error;
                return false;
            }
        } else if (arg == "--real-address") {
            if (!value(options.realAddress) || options.realAddress.empty()) {
                error = error.empty() ? "--real-address wants a URL" : error;
                return false;
            }
        } else if (arg == "--allow-remote") {
            options.allowRemote = true;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg == "--quiet") {
            options.quiet = true;
        } else if (arg == "adduser" && options.command == ServiceOptions::Command::Serve) {
            if (!value(options.userName)) {
                error = "adduser needs a user name";
                return false;
            }
            options.command = ServiceOptions::Command::AddUser;
        } else if (arg == "list" && options.command == ServiceOptions::Command::Serve) {
            options.command = ServiceOptions::Command::List;
            if (i + 1 < argc && argv[i + 1][0] != '-') {
                options.listCode = argv[++i];
            }
        } else {
            error = "unknown argument: " + arg;
            return false;
        }
    }
    if (options.json && options.command != ServiceOptions::Command::List) {
        error = "--json goes with list";
        return false;
    }
    if (options.listenHost == "0.0.0.0" || options.listenHost == "::") {
        error = "name the address clients reach the service at, not a wildcard address";
        return false;
    }
    if (options.command == ServiceOptions::Command::Serve && !options.allowRemote &&
        !IsLoopbackAddress(options.listenHost)) {
        error = "refusing to listen on " + options.listenHost +
                ", which is not a loopback address (add --allow-remote to mean it)";
        return false;
    }
    return true;
}

std::string ServiceUsage() {
    return "Usage: cirrolift-service [--listen ADDRESS:PORT] [--data DIR] [options]\n"
           "       cirrolift-service [--data DIR] adduser NAME   (password on standard input)\n"
           "       cirrolift-service [--data DIR] list [CODE] [--json]\n"
           "\n"
           "A local stand-in for the Norvane Cloud service. Open the base URL in a browser to\n"
           "see the files that arrived under an access code. `list` prints every access code\n"
           "with its files' count and size, or one code's files; --json prints them as JSON.\n"
           "adduser and list work beside a running service.\n"
           "\n"
           "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8080); port 0 picks a\n"
           "                         free port. The base URL is the first line on stdout.\n"
           "  --data DIR             data folder (default $XDG_DATA_HOME/cirrolift-service,\n"
           "                         else ~/.local/share/cirrolift-service)\n"
           "  --max-upload SIZE      largest file one upload may carry, in bytes or with K,\n"
           "                         M or G (default 2G); larger ones are refused with 413\n"
           "  --real-address URL     what getRealAddress answers (default: the service's own\n"
           "                         address), e.g. a proxy in front of it\n"
           "  --allow-remote         allow a non-loopback listen address (no TLS: passwords\n"
           "                         would cross the network in the clear)\n"
           "  --quiet                no request log on stderr\n"
           "  -h, --help             this text\n"
           "  -V, --version          the program's version\n"
           "\n"
           "Exit status: 0 stopped by SIGINT or SIGTERM, or the account added; 1 cannot use the\n"
           "data folder or store the account, or list has no such access code; 2 usage error, or a "
           "user name or password that\n"
           "is not accepted; 3 cannot listen on the address and port (taken by another\n"
           "program); 4 another cirrolift-service serves from the same data folder.\n"
           "\n"
           "Test options (never use in production):\n"
           "  --fail-upload-nth N    answer 500 to the N-th php/uploadC.php request\n";
}

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') {
        return std::string(xdg) + "/cirrolift-service";
    }
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.local/share/cirrolift-service";
}

bool IsLoopbackAddress(const std::string& host) {
    in_addr v4{};
    if (inet_pton(AF_INET, host.c_str(), &v4) == 1) {
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, host.c_str(), &v6) == 1 &&
           std::memcmp(&v6, &in6addr_loopback, sizeof v6) == 0;
}

std::string BaseUrlFor(const std::string& host, int port) {
    bool v6 = host.find(':') != std::string::npos;
    return "http://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}
