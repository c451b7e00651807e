#pragma once

#include <chrono>
#include <string>
#include <vector>

// What a program run left behind.
struct ProgramRun {
    int exitCode = -1;  // -1 when it did not exit normally
    std::string out;
    std::string err;
    bool timedOut = false;
};

// Runs argv[0] with the arguments, standard input fed from input (then closed), and the
// environment changed by env: "NAME=VALUE" sets, "NAME" alone removes. Killed after timeout.
ProgramRun RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& input = std::string(),
                      std::chrono::seconds timeout = std::chrono::seconds(60));
