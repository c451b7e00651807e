#pragma once

#include <string>

// What needs a person: a message with OK, and a Yes/No question. The window answers with
// message boxes, the command line on the terminal, tests with a script.
class Prompter {
public:
    virtual ~Prompter() = default;
    virtual void Inform(const std::string& text) = 0;
    virtual bool Confirm(const std::string& text) = 0;
};
