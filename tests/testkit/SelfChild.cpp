/*
 * Lets the test program act as its own helper process: roles registered during static
 * initialisation gather in one map, and a global test environment, set up before the first test,
 * runs the role named in the environment and ends the process with its result. Parent and children
 * then coordinate through files, which SignalFile creates and which WaitForFile and MeetAt look
 * for until a 60-second deadline.
 */
#include "testkit/SelfChild.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace {

// A function-local static is built on first use, so file-scope registrations elsewhere can run in
// any order.
std::map<std::string, ChildRole>& Roles() {
    static std::map<std::string, ChildRole> roles;
    return roles;
}

// Runs before the first test (after every role registered itself): a child runs its role and
// ends there. The child runs with no test filter, as environments are set up only when some
// test is to run.
class ChildRoleRunner : public ::testing::Environment {
public:
    void SetUp() override {
        if (!RunningAsSelfChild()) {
            return;
        }
        const char* role = std::getenv("CIRROLIFT_TEST_CHILD_ROLE");
        const char* argument = std::getenv("CIRROLIFT_TEST_CHILD_ARGUMENT");
        const auto found = Roles().find(role);
        // An unregistered name ends the child with 125.
        const int status = found == Roles().end() ? 125 : found->second(argument ? argument : "");
        // _Exit flushes no stdio buffers and runs no static destructors, so the role's output must
        // be flushed first.
        std::fflush(nullptr);
        std::_Exit(status);
    }
};

const ::testing::Environment* const kRunner =
    ::testing::AddGlobalTestEnvironment(new ChildRoleRunner);

}  // namespace

bool RunningAsSelfChild() {
    const char* role = std::getenv("CIRROLIFT_TEST_CHILD_ROLE");
    return role != nullptr && role[0] != '\0';
}

bool RegisterChildRole(const std::string& name, ChildRole role) {
    Roles()[name] = std::move(role);
    return true;
}

bool WaitForFile(const std::filesystem::path& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::error_code ignored;
    while (!std::filesystem::exists(path, ignored)) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void SignalFile(const std::filesystem::path& path) {
    const auto temp = path.string() + ".part";
    std::ofstream(temp).close();
    std::filesystem::rename(temp, path);  // appears whole
}

bool MeetAt(const std::filesystem::path& line, int index, int count) {
    std::error_code ignored;
    std::filesystem::create_directories(line, ignored);
    SignalFile(line / std::to_string(index));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Moves on only past an index whose file exists: with files 0 and 2 present, it spins on 1,
    // then passes 2 at once. The files stay afterwards, so each meeting needs a fresh folder.
    for (int other = 0; other < count;) {
        if (std::filesystem::exists(line / std::to_string(other), ignored)) {
            ++other;
        } else if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        } else {
            std::this_thread::yield();
        }
    }
    return true;
}
