#pragma once

#include <string>

// The application object. Start-up does little: it brings up the toolkit, runs the main window
// modally (its modal loop is the program's only loop) and ends when that window ends. main()
// answers --help and --version before it; beyond those there is no command line, no document
// and no second window.
class CCirroliftApp {
public:
    CCirroliftApp() = default;
    virtual ~CCirroliftApp() = default;
    CCirroliftApp(const CCirroliftApp&) = delete;
    CCirroliftApp& operator=(const CCirroliftApp&) = delete;

    // Runs the program. Always false: there is nothing to run after the main window.
    // `serviceUrl`, when not empty, is the service for this session only (--service-url).
    virtual bool InitInstance(const char* programPath, const std::string& serviceUrl = {});

    // The exit code of the toolkit once InitInstance has returned.
    int ExitCode() const { return m_nExitCode; }

private:
    int m_nExitCode = 0;
};

// The one application object.
extern CCirroliftApp theApp;
