#include <cstdio>
#include <string>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>

#include "app/CirroliftApp.h"
#include "cloud/CloudTexts.h"
#include "protocol/ServiceUrl.h"

namespace {

constexpr int kUsageError = 2;

// Answers --help and --version and refuses anything else before the toolkit looks for a display,
// so both work on a machine without one (the build writes the manual page from --help).
// Sets `run` when the window should open; otherwise the result is the exit status.
// `serviceUrl` is the address given for this session, or empty.
int ParseCommandLine(int argc, char** argv, bool& run, std::string& serviceUrl) {
    // The help text names the program as argv[0] names it; it says "cirrolift" however started.
    std::vector<char*> args(argv, argv + argc);
    char name[] = "cirrolift";
    args[0] = name;
    QCoreApplication core(argc, args.data());
    QCoreApplication::setApplicationName(QStringLiteral("cirrolift"));
    QCoreApplication::setApplicationVersion(QStringLiteral(CIRROLIFT_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Send DICOM files to the Norvane Cloud from a window: a folder, a file and a DICOMDIR,\n"
        "alone or together, as a new vCD (with a fresh access code) or to your own account.\n"
        "Settings are kept in $XDG_CONFIG_HOME (else ~/.config)."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help and exit."));
    const QCommandLineOption version({QStringLiteral("V"), QStringLiteral("version")},
                                     QStringLiteral("Show the version and exit."));
    const QCommandLineOption service(
        QStringLiteral("service-url"),
        QStringLiteral("Use the service at <url> until the window closes, instead of the address\n"
                       "in Settings, which stays as it is."),
        QStringLiteral("url"));
    // -v was the version before the terminal programs gave -V that meaning (their -v is
    // --verbose); it still works here, unlisted.
    QCommandLineOption oldVersion(QStringLiteral("v"));
    oldVersion.setFlags(QCommandLineOption::HiddenFromHelp);
    // One dash or two, as the toolkit's own options are spelt: "-platform" is one unknown
    // option, not eight letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addOption(help);
    parser.addOption(version);
    parser.addOption(oldVersion);
    parser.addOption(service);
    if (!parser.parse(QCoreApplication::arguments())) {
        std::fprintf(stderr, "cirrolift: %s\nTry 'cirrolift --help'.\n",
                     parser.errorText().toLocal8Bit().constData());
        return kUsageError;
    }
    if (parser.isSet(version) || parser.isSet(oldVersion)) {
        std::printf("cirrolift %s\n", CIRROLIFT_VERSION);
        return 0;
    }
    if (parser.isSet(help)) {
        std::printf("%s\nExit status: 0 the window was closed, 2 usage error.\n",
                    parser.helpText().toLocal8Bit().constData());
        return 0;
    }
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "cirrolift: unexpected argument '%s'\nTry 'cirrolift --help'.\n",
                     parser.positionalArguments().constFirst().toLocal8Bit().constData());
        return kUsageError;
    }
    if (parser.isSet(service)) {
        serviceUrl = parser.value(service).trimmed().toStdString();
        if (!SplitServiceUrl(serviceUrl)) {
            std::fprintf(stderr, "cirrolift: --service-url: %s\nTry 'cirrolift --help'.\n",
                         cloudtext::kBadServiceAddress);
            return kUsageError;
        }
    }
    run = true;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool run = false;
    std::string serviceUrl;
    const int status = ParseCommandLine(argc, argv, run, serviceUrl);
    if (!run) {
        return status;
    }
    theApp.InitInstance(argv[0], serviceUrl);
    return theApp.ExitCode();
}
