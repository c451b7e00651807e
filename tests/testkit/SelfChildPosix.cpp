/*
 * Starts the child by fork and exec of the running program's own image, with role and argument set
 * in the child's environment alone, and later kills and reaps it.
 */
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testkit/SelfChild.h"

struct SelfChild::Process {
    pid_t pid = -1;
};

SelfChild::SelfChild(const std::string& role, const std::string& argument)
    : m_process(new Process) {
    m_process->pid = fork();
    if (m_process->pid == 0) {
        setenv("CIRROLIFT_TEST_CHILD_ROLE", role.c_str(), 1);
        setenv("CIRROLIFT_TEST_CHILD_ARGUMENT", argument.c_str(), 1);
        char self[] = "/proc/self/exe";
        char* argv[] = {self, nullptr};
        execv(self, argv);
        // Reached only when execv fails; _exit keeps the copied process from running the parent's
        // exit handlers.
        _exit(127);
    }
}

SelfChild::~SelfChild() {
    Kill();
    Wait();
    delete m_process;
}

bool SelfChild::Started() const {
    return m_process->pid > 0;
}

void SelfChild::Kill() {
    if (m_process->pid > 0) {
        kill(m_process->pid, SIGKILL);
    }
}

int SelfChild::Wait() {
    const pid_t pid = m_process->pid;
    if (pid <= 0) {
        return -1;
    }
    // Cleared before waiting, so a later Kill cannot signal a reused pid.
    m_process->pid = -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}
