/*
 * Turns the command line into a ServiceOptions, or into one complaint in `error`.
 * ParseServiceOptions takes the options from left to right and hands each value to TakeOption,
 * then gives the words left over to TakeCommand, and checks the combination last, when both the
 * options and the command are known. The first complaint ends the parse and may leave the options
 * partly filled, so they count only after a true result. The remaining functions supply the help
 * text, the default data folder, the loopback test and the base URL.
 */
#include "ServiceOptions.h"

#include <arpa/inet.h>
#include <getopt.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

namespace {

// "ADDRESS:PORT" or "[V6ADDRESS]:PORT"; "localhost" means 127.0.0.1.
bool ParseListen(const std::string& text, std::string& host, int& port) {
    // The last colon is the separator, because an IPv6 host has colons of its own: "[::1]:8080"
    // splits into "[::1]" and "8080".
    size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon + 1 == text.size()) {
        return false;
    }
    // Host and port are written before the checks are through, so a false result can leave them
    // changed.
    host = text.substr(0, colon);
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        host = host.substr(1, host.size() - 2);
    }
    if (host == "localhost") {
        host = "127.0.0.1";
    }
    // Large enough for either family. The parsed bytes are dropped; what counts is that the text
    // is a numeric address, so no host name other than "localhost" gets through.
    unsigned char buffer[sizeof(in6_addr)];
    bool literal = inet_pton(AF_INET, host.c_str(), buffer) == 1 ||
                   inet_pton(AF_INET6, host.c_str(), buffer) == 1;
    std::string digits = text.substr(colon + 1);
    // At most five digits keep atoi within range. 99999 passes here and is refused by the upper
    // limit below, while 0 stays allowed and asks for a free port.
    if (!literal || digits.size() > 5 ||
        digits.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    port = std::atoi(digits.c_str());
    return port <= 65535;
}

// A byte count with an optional K, M or G. The first character must be a digit because strtoull
// would also take leading spaces or a sign, and 16 characters at most keep the number far below
// the 64-bit limit.
bool ParseSize(const std::string& text, std::uint64_t& bytes) {
    if (text.empty() || text.size() > 16 || !std::isdigit(static_cast<unsigned char>(text[0]))) {
        return false;
    }
    char* end = nullptr;
    unsigned long long value = std::strtoull(text.c_str(), &end, 10);
    std::string suffix = end;
    // The suffix is whatever follows the digits and must match exactly: "512m" and "512MB" both
    // end up at -1 and are refused.
    int shift = suffix.empty()  ? 0
                : suffix == "K" ? 10
                : suffix == "M" ? 20
                : suffix == "G" ? 30
                                : -1;
    // The limit shrinks with the shift, so the result is at most 2^50 and the shift cannot
    // overflow. For "512M", 512 is below 2^30 and becomes 512 << 20 = 536870912; "0" is refused.
    if (shift < 0 || value == 0 || value > (std::uint64_t(1) << (50 - shift))) {
        return false;
    }
    bytes = value << shift;
    return true;
}

// Nine digits at most, so the largest value, 999999999, fits an int. A zero is stored but still
// answered with false.
bool ParsePositive(const std::string& text, int& number) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    number = std::atoi(text.c_str());
    return number > 0;
}

}  // namespace

namespace {

// The ids start above the range of a character, so they cannot collide with 'h', 'V', '?' or ':',
// which getopt_long returns through the same int.
enum OptionId {
    kListen = 1000,
    kData,
    kMaxUpload,
    kFailUploadNth,
    kClockFile,
    kRealAddress,
    kAllowRemote,
    kAllowRemoteHttp,
    kTlsCert,
    kTlsKey,
    kMaxPerAddress,
    kJson,
    kQuiet,
};

// The all-zero last entry ends the table for getopt_long. An option without a short form needs its
// id here and a case in TakeOption.
const option kLongOptions[] = {
    {"listen", required_argument, nullptr, kListen},
    {"data", required_argument, nullptr, kData},
    {"max-upload", required_argument, nullptr, kMaxUpload},
    {"fail-upload-nth", required_argument, nullptr, kFailUploadNth},
    {"clock-file", required_argument, nullptr, kClockFile},
    {"real-address", required_argument, nullptr, kRealAddress},
    {"allow-remote", no_argument, nullptr, kAllowRemote},
    {"allow-remote-http", no_argument, nullptr, kAllowRemoteHttp},
    {"tls-cert", required_argument, nullptr, kTlsCert},
    {"tls-key", required_argument, nullptr, kTlsKey},
    {"max-connections-per-address", required_argument, nullptr, kMaxPerAddress},
    {"json", no_argument, nullptr, kJson},
    {"quiet", no_argument, nullptr, kQuiet},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Finds the spelling for complaints by id, so an option the user abbreviated is still named in
// full. The terminator has no name and is skipped.
std::string NameOf(int id) {
    for (const option& entry : kLongOptions) {
        if (entry.val == id && entry.name) {
            return std::string("--") + entry.name;
        }
    }
    return "option";
}

// One option's value into the options; false with the complaint in `error`.
bool TakeOption(int id, const std::string& value, ServiceOptions& options, std::string& error) {
    // Many cases put their complaint in `error` before the check and return the check's result, so
    // `error` can be set on success too; the caller clears it. Values are also stored before they
    // are found to be empty.
    switch (id) {
        case kListen:
            if (!ParseListen(value, options.listenHost, options.listenPort)) {
                error = "--listen wants ADDRESS:PORT with a numeric address";
                return false;
            }
            return true;
        case kData:
            options.dataDir = value;
            error = "--data wants a folder";
            return !value.empty();
        case kMaxUpload:
            error = "--max-upload wants a size such as 512M";
            return ParseSize(value, options.maxUploadBytes);
        case kFailUploadNth:
            error = "--fail-upload-nth wants a number from 1";
            return ParsePositive(value, options.failUploadNth);
        case kClockFile:
            options.clockFile = value;
            error = "--clock-file wants a file";
            return !value.empty();
        case kRealAddress:
            options.realAddress = value;
            error = "--real-address wants a URL";
            return !value.empty();
        case kTlsCert:
            options.tlsCert = value;
            error = "--tls-cert wants a file";
            return !value.empty();
        case kTlsKey:
            options.tlsKey = value;
            error = "--tls-key wants a file";
            return !value.empty();
        case kMaxPerAddress:
            error = "--max-connections-per-address wants a number from 1";
            return ParsePositive(value, options.maxConnectionsPerAddress);
        case kAllowRemote:
            options.allowRemote = true;
            return true;
        case kAllowRemoteHttp:
            options.allowRemoteHttp = true;
            return true;
        case kJson:
            options.json = true;
            return true;
        case kQuiet:
            options.quiet = true;
            return true;
    }
    return false;
}

// What is left after the options: nothing, "adduser NAME" or "list [CODE]".
bool TakeCommand(const std::vector<std::string>& words, ServiceOptions& options,
                 std::string& error) {
    // No words leave the command at its default, Serve.
    if (words.empty()) {
        return true;
    }
    if (words[0] == "adduser") {
        if (words.size() != 2) {
            error = words.size() < 2 ? "adduser needs a user name" : "adduser takes one name";
            return false;
        }
        options.command = ServiceOptions::Command::AddUser;
        options.userName = words[1];
        return true;
    }
    if (words[0] == "list") {
        if (words.size() > 2) {
            error = "list takes at most one access code";
            return false;
        }
        options.command = ServiceOptions::Command::List;
        // An empty code stands for the list of every code.
        options.listCode = words.size() == 2 ? words[1] : std::string();
        return true;
    }
    error = "unknown argument: " + words[0];
    return false;
}

// The combinations that make no sense or would be unsafe.
bool CheckCombination(const ServiceOptions& options, std::string& error) {
    // The first rule that is broken gives the complaint. The first three hold for every command
    // that gets here, while the last two concern only Serve, so adduser and list are not refused
    // for a remote listen address.
    if (options.json && options.command != ServiceOptions::Command::List) {
        error = "--json goes with list";
    } else if (options.listenHost == "0.0.0.0" || options.listenHost == "::") {
        // Neither --allow-remote nor --allow-remote-http lifts this refusal.
        error = "name the address clients reach the service at, not a wildcard address";
    } else if (options.tlsCert.empty() != options.tlsKey.empty()) {
        error = "--tls-cert and --tls-key go together";
    } else if (options.command == ServiceOptions::Command::Serve &&
               !IsLoopbackAddress(options.listenHost) && !options.allowRemote) {
        error = "refusing to listen on " + options.listenHost +
                ", which is not a loopback address (add --allow-remote to mean it)";
    } else if (options.command == ServiceOptions::Command::Serve &&
               !IsLoopbackAddress(options.listenHost) && !options.UsesTls() &&
               !options.allowRemoteHttp) {
        // UsesTls looks at the certificate alone, which is enough here because the rule above has
        // already refused a certificate without a key.
        error = "refusing to serve plain HTTP on " + options.listenHost +
                ": passwords would cross the network in the clear (give --tls-cert and "
                "--tls-key, or add --allow-remote-http to mean it)";
    } else {
        return true;
    }
    return false;
}

}  // namespace

// Help and version return true at once, skipping whatever follows them and the final checks:
// "--help --bogus" succeeds, but "--bogus --help" fails on its first word.
bool ParseServiceOptions(int argc, const char* const* argv, ServiceOptions& options,
                         std::string& error, bool testOptions) {
    // getopt_long reorders its array, so it gets a copy; the words after the options are read from
    // the reordered copy.
    std::vector<std::string> storage(argv, argv + argc);
    // These pointers lead into the strings of `storage`, which must stay unchanged while they are
    // in use. The null at the end matches the layout of argv.
    std::vector<char*> args;
    for (std::string& arg : storage) {
        args.push_back(arg.data());
    }
    args.push_back(nullptr);
    optind = 0;  // a full restart: the parser may run more than once in one process
    // Keeps getopt_long from printing its own messages; the complaint travels in `error` instead.
    opterr = 0;
    std::set<int> seen;
    int id;
    // The leading colon in the short options makes a missing value come back as ':' rather than
    // '?', which lets the two complaints differ.
    while ((id = getopt_long(argc, args.data(), ":hV", kLongOptions, nullptr)) != -1) {
        if (id == 'h' || id == 'V') {
            options.command =
                id == 'h' ? ServiceOptions::Command::Help : ServiceOptions::Command::Version;
            return true;
        }
        if ((id == kFailUploadNth || id == kClockFile) && !testOptions) {
            error = "unknown argument: " + NameOf(id);
            return false;
        }
        if (id == '?' || id == ':') {
            // For a missing value optopt holds the option's id, so "--data" alone gives "--data
            // needs a value". For an unknown long option it is 0, and the word just passed, at
            // optind - 1, is quoted instead.
            const std::string named = optopt ? NameOf(optopt) : std::string(args[optind - 1]);
            error = id == ':' ? named + " needs a value" : "unknown argument: " + named;
            return false;
        }
        // Without this a repeated option would quietly replace the earlier value.
        if (!seen.insert(id).second) {
            error = NameOf(id) + " is given more than once";
            return false;
        }
        if (!TakeOption(id, optarg ? optarg : "", options, error)) {
            return false;
        }
        // Drops the complaint TakeOption prepared for a check that then passed.
        error.clear();
    }
    // The words now stand behind the options: "list ABC --json" has become "--json list ABC",
    // optind is 2, and the words are "list" and "ABC". The end stops short of the closing null.
    const std::vector<std::string> words(args.begin() + optind, args.end() - 1);
    return TakeCommand(words, options, error) && CheckCombination(options, error);
}

std::string ServiceUsage(bool testOptions) {
    std::string usage =
        "Usage: cirrolift-service [--listen ADDRESS:PORT] [--data DIR] [options]\n"
        "       cirrolift-service [--data DIR] adduser NAME   (password on standard input)\n"
        "       cirrolift-service [--data DIR] list [CODE] [--json]\n"
        "\n"
        "A local stand-in for the Norvane Cloud service. Open the base URL in a browser to\n"
        "see the files that arrived under an access code. `list` prints every access code\n"
        "with its files' count and size, or one code's files; --json prints them as JSON.\n"
        "adduser and list work beside a running service.\n"
        "\n"
        "A vCD whose uploads asked for an expiry (1 to 99 days, the most asked for\n"
        "winning) keeps its files that many days from its first registration; then they\n"
        "are no longer shown and are removed, each removal logged on stderr. An account's\n"
        "files never expire.\n"
        "\n"
        "  --listen ADDRESS:PORT  where to listen (default 127.0.0.1:8080); port 0 picks a\n"
        "                         free port. The base URL is the first line on stdout.\n"
        "  --data DIR             data folder (default $XDG_DATA_HOME/cirrolift-service,\n"
        "                         else ~/.local/share/cirrolift-service)\n"
        "  --max-upload SIZE      largest file one upload may carry, in bytes or with K,\n"
        "                         M or G (default 2G); larger ones are refused with 413\n"
        "  --real-address URL     what getRealAddress answers (default: the service's own\n"
        "                         address), e.g. a proxy in front of it\n"
        "  --tls-cert FILE        serve https with this PEM certificate (chain)...\n"
        "  --tls-key FILE         ...and this PEM private key\n"
        "  --allow-remote         allow a non-loopback listen address; needs --tls-cert\n"
        "                         and --tls-key unless --allow-remote-http is given\n"
        "  --allow-remote-http    allow plain HTTP on a non-loopback address (passwords\n"
        "                         cross the network in the clear)\n"
        "  --max-connections-per-address N\n"
        "                         connections one client address may hold (default 128;\n"
        "                         clinics behind one NAT address share it)\n"
        "  --quiet                no request log on stderr\n"
        "  -h, --help             this text\n"
        "  -V, --version          the program's version\n"
        "\n"
        "Exit status: 0 stopped by SIGINT or SIGTERM, or the account added; 1 cannot use the\n"
        "data folder or store the account, or list has no such access code; 2 usage error, or a "
        "user name or password that\n"
        "is not accepted; 3 cannot listen on the address and port (taken by another\n"
        "program); 4 another cirrolift-service serves from the same data folder.\n";
    if (testOptions) {
        usage +=
            "\n"
            "Test options (never use in production):\n"
            "  --fail-upload-nth N    answer 500 to the N-th php/uploadC.php request\n"
            "  --clock-file FILE      read the time from FILE (seconds since 1970) whenever\n"
            "                         a vCD's expiry is judged\n";
    }
    return usage;
}

std::string DefaultDataDir() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored, as the XDG rules ask.
    if (xdg && *xdg == '/') {
        return std::string(xdg) + "/cirrolift-service";
    }
    const char* home = std::getenv("HOME");
    // Without a usable HOME the folder lies under the current directory.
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

std::string BaseUrlFor(const std::string& host, int port, bool tls) {
    bool v6 = host.find(':') != std::string::npos;
    return (tls ? "https://" : "http://") + (v6 ? "[" + host + "]" : host) + ":" +
           std::to_string(port);
}
