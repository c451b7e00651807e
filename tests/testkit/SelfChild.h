#pragma once

#include <filesystem>
#include <functional>
#include <string>

// Another process for the tests that need one on every platform: this test program started
// again, which runs one named role instead of its tests. A role is a function of one text
// argument that returns the exit status; register it with a file-scope
//   const bool kRegistered = RegisterChildRole("name", function);
using ChildRole = std::function<int(const std::string& argument)>;
bool RegisterChildRole(const std::string& name, ChildRole role);

// True in a process SelfChild started: it shares its parent's private world.
bool RunningAsSelfChild();

// The child, killed and reaped when the object goes, whatever happened.
class SelfChild {
public:
    SelfChild(const std::string& role, const std::string& argument);
    ~SelfChild();
    SelfChild(const SelfChild&) = delete;
    SelfChild& operator=(const SelfChild&) = delete;

    bool Started() const;
    void Kill();
    // The exit status, or -1 when it was killed or did not end normally.
    int Wait();

private:
    struct Process;
    Process* m_process;
};

// Waits (bounded) until `path` exists: how a child tells the test it got somewhere.
bool WaitForFile(const std::filesystem::path& path);
// Makes `path` (empty), for the other side's WaitForFile.
void SignalFile(const std::filesystem::path& path);
// A line where `count` children meet to act at one moment: each comes with its own index
// (0 .. count-1) and all leave together, within microseconds, since they spin here where
// WaitForFile's polling would spread them over milliseconds. False after WaitForFile's bound
// when one never comes.
bool MeetAt(const std::filesystem::path& line, int index, int count);
