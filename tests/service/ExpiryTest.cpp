// A vCD's expiry at the running service: its days count from its first registration, the most
// asked for winning; once they have passed its files are no longer shown, are removed and each
// removal is logged. The service reads the time from a file the test writes, so days pass at
// once.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"
#include "testkit/TempFolder.h"

namespace {

constexpr long long kStart = 1800000000;  // 2027-01-15 08:00:00 UTC
constexpr long long kDay = 24 * 60 * 60;

class ExpiryTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetClock(kStart);
        service.emplace(ServiceProcess::Accounts{{"alice", "secret"}},
                        std::vector<std::string>{"--clock-file", m_clock.Path("now")});
        ASSERT_TRUE(service->Running()) << service->Error();
    }

    void SetClock(long long seconds) const { m_clock.WriteFile("now", std::to_string(seconds)); }
    int Port() const { return service->Port(); }

    // A new vCD code holding files with these names.
    std::string VcdWithFiles(const std::vector<std::string>& names) const {
        const std::string code = NewVcdCode(Port());
        for (const std::string& name : names) {
            EXPECT_EQ(Upload(Port(), code, name, "bytes of " + name).status, 200);
        }
        return code;
    }
    int Register(const std::string& code, const std::string& days) const {
        return PostForm(Port(), endpoint::kAddFileSL,
                        {{field::kAccessCode, code}, {field::kExpire, days}, {field::kFile, "f"}})
            .status;
    }

    // Every code as `list --json` gives it.
    nlohmann::json ListedCodes() const {
        const ProgramRun run = RunProgram(
            {ServiceProcess::BinaryPath(), "--data", service->DataDir(), "list", "--json"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return nlohmann::json::parse(run.out)["codes"];
    }
    nlohmann::json Listed(const std::string& code) const {
        for (const auto& entry : ListedCodes()) {
            if (entry["code"] == code) {
                return entry;
            }
        }
        ADD_FAILURE() << code << " is not listed";
        return nlohmann::json();
    }
    std::string AccountCode() const {
        for (const auto& entry : ListedCodes()) {
            if (entry["account"] == "alice") {
                return entry["code"];
            }
        }
        return std::string();
    }
    std::size_t StoredFiles() const {
        std::size_t count = 0;
        for (const auto& entry :
             std::filesystem::directory_iterator(service->DataDir() + "/files")) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }
    std::size_t Occurrences(const std::string& text, const std::string& part) const {
        std::size_t count = 0;
        for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
            ++count;
        }
        return count;
    }

    TempFolder m_clock;
    std::optional<ServiceProcess> service;
};

TEST_F(ExpiryTest, TheMostDaysAskedForCountFromTheFirstRegistration) {
    const std::string code = VcdWithFiles({"one.dcm", "two.dcm"});
    ASSERT_EQ(Register(code, "3"), 200);
    // A day later: more days are asked for, and a registration without expiry changes nothing.
    SetClock(kStart + kDay);
    ASSERT_EQ(Register(code, "7"), 200);
    ASSERT_EQ(Register(code, "-1"), 200);
    ASSERT_EQ(Register(code, "2"), 200);
    EXPECT_EQ(Listed(code)["expires"], "2027-01-22 08:00:00");

    SetClock(kStart + 7 * kDay - 1);
    RawAnswer page = GetPage(Port(), "/files?code=" + code);
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("one.dcm"), std::string::npos);
    EXPECT_EQ(service->Log().find("expired: removed"), std::string::npos);

    SetClock(kStart + 7 * kDay);
    page = GetPage(Port(), "/files?code=" + code);
    EXPECT_EQ(page.status, 410);
    EXPECT_EQ(page.body.find("one.dcm"), std::string::npos);
    EXPECT_NE(page.body.find("expired on 2027-01-22 08:00:00 UTC"), std::string::npos) << page.body;
    const std::string log = service->Log();
    EXPECT_EQ(Occurrences(log, "expired: removed \"one.dcm\""), 1u) << log;
    EXPECT_EQ(Occurrences(log, "expired: removed \"two.dcm\""), 1u) << log;
    EXPECT_EQ(Occurrences(log, "of access code " + code), 2u) << log;
    EXPECT_EQ(StoredFiles(), 0u);
    const nlohmann::json listed = Listed(code);
    EXPECT_EQ(listed["files"], 0);
    EXPECT_EQ(listed["expires"], "2027-01-22 08:00:00");
    // Nothing more is taken under it.
    EXPECT_EQ(Upload(Port(), code, "late.dcm", "late").status, 410);
    EXPECT_EQ(Register(code, "7"), 410);
}

// Only a vCD's days from 1 to 99 count; an account's files stay whatever its uploads asked.
TEST_F(ExpiryTest, CodesWithoutValidDaysAndAccountsKeepTheirFiles) {
    struct Case {
        const char* name;
        bool account;
        std::vector<std::string> days;
    };
    const Case cases[] = {
        {"account asking for a day", true, {"1"}},
        {"vCD without expiry", false, {"-1"}},
        {"vCD asking for 0 or more than 99", false, {"0", "100", "007", " 5", "x"}},
        {"vCD without registrations", false, {}},
    };
    std::vector<std::string> codes;
    for (const Case& c : cases) {
        const std::string code = c.account ? AccountCode() : NewVcdCode(Port());
        ASSERT_FALSE(code.empty()) << c.name;
        EXPECT_EQ(Upload(Port(), code, "kept.dcm", "k").status, 200) << c.name;
        for (const std::string& days : c.days) {
            EXPECT_EQ(Register(code, days), 200) << c.name;
        }
        codes.push_back(code);
    }
    service->Stop();
    SetClock(kStart + 1000 * kDay);
    ASSERT_TRUE(service->Restart()) << service->Error();
    for (std::size_t i = 0; i < codes.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_TRUE(Listed(codes[i])["expires"].is_null());
        RawAnswer page = GetPage(Port(), "/files?code=" + codes[i]);
        EXPECT_EQ(page.status, 200);
        EXPECT_NE(page.body.find("kept.dcm"), std::string::npos);
    }
    EXPECT_EQ(StoredFiles(), codes.size());
}

// Files whose days passed while the service was stopped are removed as it starts, before anyone
// asks for them; a vCD whose days have not passed keeps its files.
TEST_F(ExpiryTest, ExpiredFilesGoWhenTheServiceStarts) {
    const std::string expiring = VcdWithFiles({"old.dcm"});
    ASSERT_EQ(Register(expiring, "1"), 200);
    const std::string lasting = VcdWithFiles({"new.dcm"});
    ASSERT_EQ(Register(lasting, "5"), 200);
    service->Stop();
    SetClock(kStart + 2 * kDay);
    ASSERT_TRUE(service->Restart()) << service->Error();
    const std::string log = service->Log();
    EXPECT_EQ(Occurrences(log, "expired: removed \"old.dcm\""), 1u) << log;
    EXPECT_EQ(log.find("new.dcm"), std::string::npos) << log;
    EXPECT_EQ(Listed(expiring)["files"], 0);
    EXPECT_EQ(Listed(lasting)["files"], 1);
    EXPECT_EQ(StoredFiles(), 1u);
}

}  // namespace
