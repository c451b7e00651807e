#include "testkit/WineProgram.h"

#include <chrono>
#include <cstdlib>

namespace {

std::string Wine() {
    const char* loader = std::getenv("WINELOADER");
    return loader && *loader ? loader : "wine";
}

// Text-mode output ends each line with CR LF on Windows.
std::string PlainLines(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

std::string WindowsPath(const std::string& path) {
    std::string out = "Z:" + path;
    for (char& c : out) {
        c = c == '/' ? '\\' : c;
    }
    return out;
}

ProgramRun RunUnderWine(std::vector<std::string> argv, const std::vector<std::string>& env,
                        const std::string& input) {
    argv.insert(argv.begin(), Wine());
    // A first run in a new prefix sets the prefix up, which takes a while on a loaded machine.
    ProgramRun run = RunProgram(argv, env, input, std::chrono::seconds(180));
    run.out = PlainLines(run.out);
    run.err = PlainLines(run.err);
    return run;
}
