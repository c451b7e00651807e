#include <string>
#include <vector>

#include "cli/CancelOnSignal.h"
#include "cli/CliUpload.h"
#include "support/ProgramStart.h"

int main(int argc, char** argv) {
    // Before anything else: a Ctrl-C from the first moment on ends the program as it should.
    CancelOnSignal signals;
    PrepareConsoleOutput();
    const std::vector<std::string> arguments = ProgramArguments(argc, argv);
    std::vector<const char*> pointers;
    for (const std::string& argument : arguments) {
        pointers.push_back(argument.c_str());
    }
    pointers.push_back(nullptr);
    return RunCliUpload(static_cast<int>(arguments.size()), pointers.data(), signals);
}
