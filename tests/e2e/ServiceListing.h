#pragma once

// What the service's own `list --json` says it holds, for the end-to-end tests.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "testkit/ChildProcess.h"
#include "testkit/ServiceProcess.h"

// The service's count of registrations under the code; -1 (and a failure) when it lists none.
inline int RegistrationsUnder(const ServiceProcess& service, const std::string& code) {
    const ProgramRun list =
        RunProgram({ServiceProcess::BinaryPath(), "--data", service.DataDir(), "list", "--json"});
    const nlohmann::json listed = nlohmann::json::parse(list.out, nullptr, false);
    if (listed.is_object() && listed.contains("codes")) {
        for (const nlohmann::json& entry : listed.at("codes")) {
            if (entry.at("code").get<std::string>() == code) {
                return entry.at("registrations");
            }
        }
    }
    ADD_FAILURE() << "the service lists no " << code << ": " << list.out << list.err;
    return -1;
}
