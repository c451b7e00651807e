/*
 * Creates an account from the command line. The name is checked before the password is asked for;
 * then one line is read from standard input, hashed, and only name and hash go to the store. The
 * exit code is 2 for a refused name or password, and 1 when hashing or storing fails or the
 * account exists.
 */
#include "AddUserCommand.h"

#include <cstdio>
#include <iostream>

#include "Secrets.h"
#include "support/Console.h"

namespace {

const size_t kMaxPasswordBytes = 4096;

// One line from standard input, without its line end. Typed on a terminal, with echo off until the
// line ends or Ctrl-C ends the program.
bool ReadPassword(std::string& password) {
    const bool terminal = IsConsoleInput();
    bool got = false;
    if (terminal) {
        std::fprintf(stderr, "Password: ");
        std::fflush(stderr);
        CConsoleEchoOff echoOff;
        got = static_cast<bool>(std::getline(std::cin, password)) || !password.empty();
        // With echo off the typed Enter does not show, so the line break is printed here.
        std::fprintf(stderr, "\n");
    } else {
        got = static_cast<bool>(std::getline(std::cin, password)) || !password.empty();
    }
    // Input with CRLF line ends leaves the carriage return behind getline: "abc\r" becomes "abc".
    if (!password.empty() && password.back() == '\r') {
        password.pop_back();
    }
    return got;
}

}  // namespace

bool IsAcceptableUserName(const std::string& name) {
    if (name.empty() || name.size() > kMaxAccountNameBytes) {
        return false;
    }
    // The unsigned type matters: as signed values, UTF-8 bytes from 0x80 up would be negative and
    // fall under the 0x20 test.
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f) {
            return false;
        }
    }
    return true;
}

int RunAddUser(DataStore& store, const std::string& name) {
    if (!IsAcceptableUserName(name)) {
        std::fprintf(stderr,
                     "cirrolift-service: a user name is 1 to %zu bytes, no control "
                     "characters\n",
                     kMaxAccountNameBytes);
        return 2;
    }
    std::string password;
    if (!ReadPassword(password) || password.empty() || password.size() > kMaxPasswordBytes) {
        std::fprintf(stderr,
                     "cirrolift-service: give a password of 1 to %zu bytes on standard "
                     "input\n",
                     kMaxPasswordBytes);
        return 2;
    }
    std::string hash = HashPassword(password);
    // An empty hash means that hashing failed and must not reach the store.
    if (hash.empty()) {
        std::fprintf(stderr, "cirrolift-service: cannot hash the password\n");
        return 1;
    }
    switch (store.AddAccount(name, hash)) {
        case AddAccountResult::Added:
            std::printf("Added account %s\n", name.c_str());
            return 0;
        case AddAccountResult::Exists:
            std::fprintf(stderr, "cirrolift-service: the account %s exists already\n",
                         name.c_str());
            return 1;
        case AddAccountResult::Failed:
            break;
    }
    std::fprintf(stderr, "cirrolift-service: cannot store the account\n");
    return 1;
}
