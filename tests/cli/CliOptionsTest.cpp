#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/CliExitCodes.h"
#include "cli/CliOptions.h"

namespace {

bool Parse(std::vector<const char*> args, CliOptions& options, std::string& error) {
    args.insert(args.begin(), "cirrolift-upload");
    return ParseCliOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(CliOptions, ReadsEveryOptionInBothForms) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(
        Parse({"--service-url", "http://127.0.0.1:9", "--folder=/data/ct", "--recursive",
               "--extension", "", "--dicom-only", "--file", "a b.dcm", "--dicomdir=/cd/DICOMDIR",
               "--yes", "--account", "alice", "--dry-run", "--quiet"},
              options, error))
        << error;
    EXPECT_EQ(options.serviceUrl.value_or("unset"), "http://127.0.0.1:9");
    EXPECT_EQ(options.folder, "/data/ct");
    EXPECT_TRUE(options.recursive);
    EXPECT_EQ(options.extension.value_or("unset"), "");  // given empty: every file
    EXPECT_TRUE(options.dicomOnly);
    EXPECT_EQ(options.file, "a b.dcm");
    EXPECT_EQ(options.dicomDir, "/cd/DICOMDIR");
    EXPECT_TRUE(options.yes);
    EXPECT_EQ(options.account.value_or("unset"), "alice");
    EXPECT_TRUE(options.dryRun);
    EXPECT_TRUE(options.quiet);
    EXPECT_FALSE(options.help);
}

TEST(CliOptions, LeavesSettingsBackedValuesUnsetWhenNotGiven) {
    CliOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--file", "x"}, options, error));
    EXPECT_FALSE(options.serviceUrl.has_value());
    EXPECT_FALSE(options.extension.has_value());
    EXPECT_FALSE(options.account.has_value());
}

TEST(CliOptions, RefusesWhatItDoesNotKnow) {
    const std::vector<std::vector<const char*>> bad = {
        {"--bogus"}, {"--folder"}, {"stray"}, {"--recursive=yes"}, {"-f", "x"}};
    for (const auto& args : bad) {
        CliOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << args[0];
        EXPECT_FALSE(error.empty());
    }
}

}  // namespace

namespace {

TEST(WinningExitStatus, TheGravestStatusWins) {
    const struct {
        std::initializer_list<int> statuses;
        int winner;
    } cases[] = {
        {{}, kExitAllSent},
        {{kExitAllSent, kExitAllSent}, kExitAllSent},
        {{kExitAllSent, kExitPathsSkipped}, kExitPathsSkipped},
        {{kExitPathsSkipped, kExitSomeFailed}, kExitSomeFailed},
        {{kExitSomeFailed, kExitStoppedAnswering}, kExitStoppedAnswering},
        {{kExitStoppedAnswering, kExitCancelled}, kExitCancelled},
        {{kExitPathsSkipped, kExitCancelled, kExitSomeFailed}, kExitCancelled},
        {{kExitCancelled, kExitDeclined}, kExitDeclined},
        {{kExitNoFiles, kExitPathsSkipped}, kExitNoFiles},
        {{kExitLoginRefused, kExitNoFiles}, kExitNoFiles},
        {{kExitNoAccessCode, kExitNoConnection}, kExitNoConnection},
        {{kExitNoConnection, kExitUsage}, kExitUsage},
        {{kExitAllSent, 42}, kExitSomeFailed},  // an unknown status never reads as success
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WinningExitStatus(c.statuses), c.winner);
    }
}

}  // namespace
