#pragma once

#include <atomic>
#include <string>

// The account's password: the environment variable CIRROLIFT_PASSWORD when it is set, else one
// line read from the terminal with echo off when standard input is a terminal, else empty.
// Never from the command line, where other users could read it. Setting `cancel` (optional) ends
// the prompt within a moment, with an empty password; so does a signal that interrupts it.
std::string ReadAccountPassword(const std::atomic<bool>* cancel = nullptr);
