// What the service leaves on disk is its owner's alone, whatever the folder's mode and the
// umask it was started with: the database holds password hashes and every file's name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"
#include "testkit/TempFolder.h"

namespace {

namespace fs = std::filesystem;

unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0xffff;
}

// Restores the test's own umask when done.
class OpenUmask {
public:
    OpenUmask() : m_old(umask(022)) {}
    ~OpenUmask() { umask(m_old); }

private:
    mode_t m_old;
};

TEST(FileModesTest, DatabaseAndItsJournalFilesAreOwnerOnly) {
    OpenUmask open;
    ServiceProcess service(ServiceProcess::Accounts{{"alice", "pw"}});
    ASSERT_TRUE(service.Running()) << service.Error();
    const std::string data = service.DataDir();
    // Made by someone else with the usual modes before: an existing world-readable folder, and
    // an older service's database that let others read it.
    fs::permissions(data, fs::perms(0755), fs::perm_options::replace);
    ASSERT_EQ(Upload(service.Port(), NewVcdCode(service.Port()), "a.dcm", "a").status, 200);
    ASSERT_EQ(service.Stop(), 0);
    fs::permissions(data + "/service.db", fs::perms(0644), fs::perm_options::replace);

    ASSERT_TRUE(service.Restart()) << service.Error();
    ASSERT_EQ(Upload(service.Port(), NewVcdCode(service.Port()), "b.dcm", "b").status, 200);
    ASSERT_TRUE(fs::exists(data + "/service.db"));
    // The journal files exist while the service runs.
    for (const char* name : {"service.db", "service.db-wal", "service.db-shm"}) {
        const std::string path = data + "/" + name;
        if (fs::exists(path)) {
            EXPECT_EQ(ModeOf(path), 0600u) << name;
        }
    }
    for (const auto& entry : fs::directory_iterator(data + "/files")) {
        EXPECT_EQ(ModeOf(entry.path().string()), 0600u) << entry.path();
    }
}

}  // namespace
