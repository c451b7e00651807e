// The service's command line, parsed in-process: what each option sets, and every refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ServiceOptions.h"

namespace {

// As the tests' build of the program parses, with the fault options; `testOptions` false as the
// installed program does.
bool Parse(std::vector<std::string> args, ServiceOptions& options, std::string& error,
           bool testOptions = true) {
    // The parser gets its arguments as main does, with the program's name first. The name goes in
    // before the pointers are taken, because inserting moves the strings they would point to.
    args.insert(args.begin(), "cirrolift-service");
    std::vector<const char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(arg.c_str());
    }
    return ParseServiceOptions(static_cast<int>(argv.size()), argv.data(), options, error,
                               testOptions);
}

TEST(ServiceOptionsTest, DefaultsServeOnTheLoopbackPort8080) {
    ServiceOptions options;
    std::string error;
    ASSERT_TRUE(Parse({}, options, error)) << error;
    EXPECT_EQ(options.command, ServiceOptions::Command::Serve);
    EXPECT_EQ(options.listenHost, "127.0.0.1");
    EXPECT_EQ(options.listenPort, 8080);
    // 2 shifted by 30 is 2147483648, one more than a signed 32-bit int holds, hence the 64-bit
    // type.
    EXPECT_EQ(options.maxUploadBytes, std::uint64_t(2) << 30);
    EXPECT_EQ(options.failUploadNth, 0);
    EXPECT_FALSE(options.quiet);
}

TEST(ServiceOptionsTest, EachOptionSetsItsValue) {
    ServiceOptions options;
    std::string error;
    // The brackets around a v6 address only set it apart from the port and are not kept. Port 0 is
    // accepted, and 512M means 512 * 1024 * 1024 bytes.
    ASSERT_TRUE(Parse({"--listen", "[::1]:0", "--data", "/srv/data", "--max-upload", "512M",
                       "--fail-upload-nth", "3", "--quiet"},
                      options, error))
        << error;
    EXPECT_EQ(options.listenHost, "::1");
    EXPECT_EQ(options.listenPort, 0);
    EXPECT_EQ(options.dataDir, "/srv/data");
    EXPECT_EQ(options.maxUploadBytes, std::uint64_t(512) << 20);
    EXPECT_EQ(options.failUploadNth, 3);
    EXPECT_TRUE(options.quiet);

    // A fresh object for each command line, because values left from an earlier one could hide an
    // option that was not set.
    ServiceOptions local;
    ASSERT_TRUE(
        Parse({"--listen", "localhost:9000", "--data", "d", "adduser", "alice"}, local, error));
    // The name localhost is stored as the address, so the host read from the options is numeric
    // here.
    EXPECT_EQ(local.listenHost, "127.0.0.1");
    EXPECT_EQ(local.command, ServiceOptions::Command::AddUser);
    EXPECT_EQ(local.userName, "alice");

    ServiceOptions remote;
    // An address beyond the loopback takes --allow-remote and one thing more: a certificate with
    // its key, as here, or --allow-remote-http, as in the next case.
    ASSERT_TRUE(Parse({"--listen", "192.0.2.1:8080", "--allow-remote", "--tls-cert", "c.pem",
                       "--tls-key", "k.pem", "--max-connections-per-address", "16"},
                      remote, error))
        << error;
    EXPECT_EQ(remote.listenHost, "192.0.2.1");
    EXPECT_TRUE(remote.UsesTls());
    EXPECT_EQ(remote.tlsCert, "c.pem");
    EXPECT_EQ(remote.tlsKey, "k.pem");
    EXPECT_EQ(remote.maxConnectionsPerAddress, 16);

    ServiceOptions plain;
    // Also covers the spelling with an equals sign between option and value.
    ASSERT_TRUE(
        Parse({"--listen=192.0.2.1:8080", "--allow-remote", "--allow-remote-http"}, plain, error))
        << error;
    EXPECT_FALSE(plain.UsesTls());

    ServiceOptions all;
    ASSERT_TRUE(Parse({"--data", "d", "list"}, all, error)) << error;
    EXPECT_EQ(all.command, ServiceOptions::Command::List);
    // An empty code is how a list of all codes is told apart from the list of one code's files.
    EXPECT_EQ(all.listCode, "");
    EXPECT_FALSE(all.json);
    ServiceOptions one;
    ASSERT_TRUE(Parse({"list", "Q123456789012", "--json"}, one, error)) << error;
    EXPECT_EQ(one.listCode, "Q123456789012");
    EXPECT_TRUE(one.json);

    ServiceOptions version;
    ASSERT_TRUE(Parse({"-V"}, version, error));
    EXPECT_EQ(version.command, ServiceOptions::Command::Version);

    ServiceOptions help;
    // Help wins over the unknown option after it, which on its own is refused.
    ASSERT_TRUE(Parse({"--help", "--no-such-option"}, help, error));
    EXPECT_EQ(help.command, ServiceOptions::Command::Help);
}

TEST(ServiceOptionsTest, RefusesBadOptionsAndNonLoopbackAddresses) {
    const std::vector<std::vector<std::string>> refused = {
        {"--listen", "192.0.2.1:8080"},
        {"--listen", "0.0.0.0:8080"},
        {"--listen", "[::]:8080"},
        {"--listen", "0.0.0.0:8080", "--allow-remote"},
        {"--listen", "example.com:80"},
        {"--listen", "127.0.0.1:70000"},
        {"--listen", "127.0.0.1"},
        {"--listen", "127.0.0.1:"},
        {"--listen"},
        {"--max-upload", "0"},
        {"--max-upload", "12X"},
        {"--max-upload", "-1"},
        {"--fail-upload-nth", "0"},
        {"--fail-upload-nth", "x"},
        {"--no-such-option"},
        {"--data"},
        {"--data", ""},
        {"adduser"},
        {"--json"},
        {"adduser", "alice", "--json"},
        {"list", "Q1", "extra"},
        {"list", "adduser", "alice"},
        {"--quiet", "--quiet"},
        {"--data", "a", "--data", "b"},
        {"--listen", "127.0.0.1:1", "--listen=127.0.0.1:2"},
        {"--listen", "192.0.2.1:8080", "--allow-remote"},
        {"--listen", "192.0.2.1:8080", "--allow-remote-http"},
        {"--tls-cert", "c.pem"},
        {"--tls-key", "k.pem"},
        {"--max-connections-per-address", "0"},
        {"--max-connections-per-address", "many"},
    };
    for (const auto& args : refused) {
        ServiceOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error)) << testing::PrintToString(args);
        // A refusal without a message would leave the user without a reason, so the text is
        // checked along with the result.
        EXPECT_FALSE(error.empty()) << testing::PrintToString(args);
    }
}

// The installed program knows no fault option, by its full name or a shortened one, and its
// usage does not name one; everything else parses as in the tests' build.
TEST(ServiceOptionsTest, WithoutTestOptionsTheFaultOptionIsUnknown) {
    // Each row pairs a command line with the option its error must name. The shortened --fail and
    // --clock are reported by their full names, so a prefix must not slip past the refusal.
    const std::vector<std::pair<std::vector<std::string>, std::string>> refused = {
        {{"--fail-upload-nth", "2"}, "--fail-upload-nth"},
        {{"--fail-upload-nth=2"}, "--fail-upload-nth"},
        {{"--fail", "2"}, "--fail-upload-nth"},
        {{"--quiet", "--fail-upload-nth", "1"}, "--fail-upload-nth"},
        {{"--clock-file", "/tmp/now"}, "--clock-file"},
        {{"--clock=/tmp/now"}, "--clock-file"},
    };
    for (const auto& [args, name] : refused) {
        ServiceOptions options;
        std::string error;
        EXPECT_FALSE(Parse(args, options, error, false)) << testing::PrintToString(args);
        EXPECT_EQ(error, "unknown argument: " + name) << testing::PrintToString(args);
        // The refused value must not have reached the options either: both fields still hold their
        // defaults.
        EXPECT_EQ(options.failUploadNth, 0) << testing::PrintToString(args);
        EXPECT_EQ(options.clockFile, "") << testing::PrintToString(args);
    }
    ServiceOptions options;
    std::string error;
    EXPECT_TRUE(Parse({"--quiet", "--max-upload", "1M"}, options, error, false)) << error;
    for (const char* name : {"fail-upload-nth", "clock-file"}) {
        // Searched without the dashes, so that a mention in running text is caught too. The check
        // of the other usage shows that the names looked for are spelled as the program spells
        // them; otherwise a misspelled name would pass here.
        EXPECT_EQ(ServiceUsage(false).find(name), std::string::npos) << name;
        EXPECT_NE(ServiceUsage(true).find(std::string("--") + name), std::string::npos) << name;
    }
}

TEST(ServiceOptionsTest, LoopbackIsAll127AndOnlyTheV6Loopback) {
    const std::pair<const char*, bool> cases[] = {
        {"127.0.0.1", true},         {"127.255.0.9", true}, {"::1", true},
        {"128.0.0.1", false},        {"10.0.0.1", false},   {"::", false},
        {"::ffff:127.0.0.1", false}, {"localhost", false},  {"", false},
    };
    for (const auto& [host, loopback] : cases) {
        EXPECT_EQ(IsLoopbackAddress(host), loopback) << host;
    }
}

TEST(ServiceOptionsTest, BaseUrlBracketsAV6Host) {
    EXPECT_EQ(BaseUrlFor("127.0.0.1", 8080), "http://127.0.0.1:8080");
    // The host has colons of its own, so without brackets the port could not be told apart. Port
    // 443 does not change the scheme and is written out like the others.
    EXPECT_EQ(BaseUrlFor("::1", 443), "http://[::1]:443");
}

}  // namespace
