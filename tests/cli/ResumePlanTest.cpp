/*
 * Checks how an interrupted or partly failed upload is taken up again from its earlier report.
 * PlanFiles compares the report's files with the disk and sorts them into those to send, those
 * that changed and those that are missing; PlanResume first reads the report and checks that it
 * fits the service. After the new run, MergeResumed puts its records back among the earlier ones,
 * and ResentUncertain names files the service may now hold twice. What ties these steps together
 * is toSendIndex, which gives for each file to send its place in the earlier report.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/ResumePlan.h"
#include "testkit/TempFolder.h"

namespace {

// Builds a record as an earlier run would have left it. The fixed reason and the 3 tries serve as
// marks: where they turn up in a result, the old record was kept.
FileRecord Reported(const std::string& path, std::optional<uint64_t> size, FileOutcome outcome) {
    FileRecord file;
    file.path = path;
    // Without a value when the earlier run could not read the file's size.
    file.size = size;
    file.outcome = outcome;
    file.reason = outcome == FileOutcome::Sent ? "" : "earlier reason";
    file.tries = 3;
    return file;
}

// Each file of an earlier report, what is on disk now, and what the plan does with it.
TEST(ResumePlanTest, SendsWhatIsUnchangedAndNamesWhatIsNot) {
    TempFolder tree;
    enum Plan { Skip, Send, Changed, Missing };
    // Building the rows also creates the files, since the helpers return the path of what they
    // made. A file sent before is skipped even if its size is now 1 instead of 5. Otherwise the
    // size decides: 6 or 4 bytes against a reported 5 means changed, and without a reported size
    // the file is sent. A dangling link or a folder in the file's place counts as missing.
    const struct {
        const char* name;
        std::string path;
        std::optional<uint64_t> reportedSize;
        FileOutcome outcome;
        Plan plan;
    } rows[] = {
        {"sent before", tree.WriteFile("sent.dcm", "12345"), 5, FileOutcome::Sent, Skip},
        {"sent before, changed since", tree.WriteFile("sent2.dcm", "1"), 5, FileOutcome::Sent,
         Skip},
        {"failed, unchanged", tree.WriteFile("failed.dcm", "12345"), 5, FileOutcome::Failed, Send},
        {"not started, unchanged", tree.WriteFile("later.dcm", ""), 0, FileOutcome::NotStarted,
         Send},
        {"uncertain, unchanged", tree.WriteFile("maybe.dcm", "12"), 2, FileOutcome::Uncertain,
         Send},
        {"grown", tree.WriteFile("grown.dcm", "123456"), 5, FileOutcome::Failed, Changed},
        {"shrunk", tree.WriteFile("shrunk.dcm", "1234"), 5, FileOutcome::NotStarted, Changed},
        {"unreadable then: nothing to compare", tree.WriteFile("then.dcm", "1234"), std::nullopt,
         FileOutcome::Failed, Send},
        {"deleted", tree.Path("gone.dcm"), 5, FileOutcome::Failed, Missing},
        {"its folder moved", tree.Path("moved/IM1.dcm"), 5, FileOutcome::NotStarted, Missing},
        {"a link to nothing now", tree.MakeLink("dangling.dcm", tree.Path("nothing")), 5,
         FileOutcome::Failed, Missing},
        {"a folder now", tree.MakeDir("folder.dcm"), 5, FileOutcome::Failed, Missing},
    };
    ResumePlan plan;
    for (const auto& row : rows) {
        // Added in row order, so a row's number is also its index in the report.
        plan.previous.run.files.push_back(Reported(row.path, row.reportedSize, row.outcome));
    }
    PlanFiles(plan);

    std::vector<std::string> send, changed, missing;
    std::vector<size_t> sendIndex;
    // Derives the expected lists from the table in the same order, so the comparisons below check
    // order as well as content. The rows marked Send give the indexes 2, 3, 4 and 7.
    for (size_t i = 0; i < std::size(rows); ++i) {
        switch (rows[i].plan) {
            case Send:
                send.push_back(rows[i].path);
                sendIndex.push_back(i);
                break;
            case Changed:
                changed.push_back(rows[i].path);
                break;
            case Missing:
                missing.push_back(rows[i].path);
                break;
            // Files sent before appear in none of the three lists.
            case Skip:
                break;
        }
    }
    EXPECT_EQ(plan.toSend, send);
    EXPECT_EQ(plan.toSendIndex, sendIndex);
    EXPECT_EQ(plan.changed, changed);
    EXPECT_EQ(plan.missing, missing);
    // True here, as some files were changed and others missing.
    EXPECT_TRUE(plan.LeftOut());
}

TEST(ResumePlanTest, MergeKeepsTheOrderAndMarksWhatWasLeftOut) {
    TempFolder tree;
    const std::string a = tree.WriteFile("a.dcm", "1");
    const std::string b = tree.WriteFile("b.dcm", "22");
    // Holds 6 bytes while the report below says 3, so it counts as changed.
    const std::string c = tree.WriteFile("c.dcm", "333333");
    // Just a path, with no file written to it, so it counts as missing.
    const std::string d = tree.Path("d.dcm");
    const std::string e = tree.WriteFile("e.dcm", "5");
    ResumePlan plan;
    plan.previous.run.files = {Reported(a, 1, FileOutcome::Sent),
                               Reported(b, 2, FileOutcome::Failed),
                               Reported(c, 3, FileOutcome::Failed),      // changed
                               Reported(d, 4, FileOutcome::NotStarted),  // missing
                               Reported(e, 1, FileOutcome::NotStarted)};
    PlanFiles(plan);
    // Stops the test on a mismatch, because the new records below are given in this order: b at
    // index 1 and e at index 4 of the report.
    ASSERT_EQ(plan.toSend, (std::vector<std::string>{b, e}));

    // Given 2 tries, unlike the 3 of the earlier record, so the merged result shows which of the
    // two was taken.
    FileRecord resentB = Reported(b, 2, FileOutcome::Sent);
    resentB.tries = 2;
    FileRecord resentE = Reported(e, 1, FileOutcome::Failed);
    resentE.reason = "the service answered HTTP 500";
    const std::vector<FileRecord> merged = MergeResumed(plan, {resentB, resentE});

    ASSERT_EQ(merged.size(), 5u);
    EXPECT_EQ(merged[0].outcome, FileOutcome::Sent);
    EXPECT_EQ(merged[0].tries, 3) << "a file sent before keeps its record";
    EXPECT_EQ(merged[1].outcome, FileOutcome::Sent);
    EXPECT_EQ(merged[1].tries, 2);
    // A changed file was reported as failed, but this run did not try it, so it becomes not
    // started and its tries go from 3 to 0.
    EXPECT_EQ(merged[2].outcome, FileOutcome::NotStarted);
    EXPECT_EQ(merged[2].reason, "changed size since the report was made");
    EXPECT_EQ(merged[2].size, 3u) << "the size the report counted, for the next resume";
    EXPECT_EQ(merged[2].tries, 0);
    EXPECT_EQ(merged[3].outcome, FileOutcome::NotStarted);
    EXPECT_EQ(merged[3].reason, "missing: moved or deleted since the report");
    EXPECT_EQ(merged[4].reason, "the service answered HTTP 500");

    // A run that never got to its files leaves the ones it was to send as they were.
    const std::vector<FileRecord> unsent = MergeResumed(plan, {});
    // With no new records b keeps its old reason, while the files left out are still marked.
    EXPECT_EQ(unsent[1].reason, "earlier reason");
    EXPECT_EQ(unsent[2].reason, "changed size since the report was made");
}

TEST(ResumePlanTest, RefusesAReportItCannotUse) {
    TempFolder tree;
    RunReport report;
    report.run.serviceUrl = "http://127.0.0.1:8080";
    report.run.accessCode = "Q123456789012";
    report.run.files = {Reported(tree.WriteFile("a.dcm", "1"), 1, FileOutcome::Failed)};
    // Written by the program's own report function, so the rows also check that a report can be
    // read back.
    const std::string path = tree.WriteFile("run.json", RunReportJson(report));
    const std::string garbage = tree.WriteFile("garbage.json", "not json");

    // The service is compared by meaning, not by spelling: user and password, the case of the
    // scheme and a closing slash make no difference, but another port does. Only an address given
    // explicitly may overrule the report.
    const struct {
        const char* name;
        std::string path;
        std::string serviceUrl;
        bool urlGiven;
        const char* error;  // empty: planned
    } rows[] = {
        {"the same service", path, "http://127.0.0.1:8080", false, ""},
        {"with a password in the setting", path, "http://ann:pw@127.0.0.1:8080", false, ""},
        {"spelled otherwise", path, "HTTP://127.0.0.1:8080/", false, ""},
        {"another service", path, "http://127.0.0.1:9", false, "was made against"},
        {"another service, asked for", path, "http://127.0.0.1:9", true, ""},
        {"no such report", tree.Path("none.json"), "http://127.0.0.1:8080", false,
         "cannot read the report"},
        {"a folder", tree.Root(), "http://127.0.0.1:8080", false, "cannot read the report"},
        {"not a report", garbage, "http://127.0.0.1:8080", false, "not a report to resume"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // New for each row, so nothing planned for one row can count for the next.
        ResumePlan plan;
        std::string error;
        const bool planned = PlanResume(row.path, row.serviceUrl, row.urlGiven, plan, error);
        EXPECT_EQ(planned, std::string(row.error).empty()) << error;
        EXPECT_NE(error.find(row.error), std::string::npos) << error;
        EXPECT_EQ(error.find("pw"), std::string::npos) << error;
        if (planned) {
            // The report's one file failed and still has its 1 byte, so it is to be sent.
            EXPECT_EQ(plan.toSend.size(), 1u);
        }
    }
}

// A file that ended uncertain may be held by the service already; when a resume registers it
// again, the service may list it twice, and the report names it, for as long as resumes go on.
TEST(ResumePlanTest, NamesUncertainFilesThatWentAgain) {
    // A file is named when it was uncertain before and is now sent or uncertain again. If its
    // upload failed or never started, it was not registered a second time, so no double entry can
    // come from this run.
    const struct {
        const char* name;
        FileOutcome before;
        FileOutcome now;
        bool named;
    } rows[] = {
        {"uncertain, then sent", FileOutcome::Uncertain, FileOutcome::Sent, true},
        {"uncertain twice", FileOutcome::Uncertain, FileOutcome::Uncertain, true},
        {"uncertain, then its upload failed", FileOutcome::Uncertain, FileOutcome::Failed, false},
        {"uncertain, then not started", FileOutcome::Uncertain, FileOutcome::NotStarted, false},
        {"failed, then sent", FileOutcome::Failed, FileOutcome::Sent, false},
        {"not started, then uncertain", FileOutcome::NotStarted, FileOutcome::Uncertain, false},
    };
    // Filled by hand instead of by PlanFiles, which would find none of these invented paths on the
    // disk and count them as missing.
    ResumePlan plan;
    // Names from an earlier resume must be carried over, and they come before the new ones.
    plan.previous.resentUncertain = {"/named/by/an/earlier/resume.dcm"};
    std::vector<FileRecord> resent;
    std::vector<std::string> expected = plan.previous.resentUncertain;
    for (const auto& row : rows) {
        const std::string path = std::string("/study/") + row.name;
        // Taken before the record is added, so the size is the index that record is about to get:
        // 0 for the first row, 1 for the second.
        plan.toSendIndex.push_back(plan.previous.run.files.size());
        plan.previous.run.files.push_back(Reported(path, 1, row.before));
        resent.push_back(Reported(path, 1, row.now));
        if (row.named) {
            expected.push_back(path);
        }
    }
    EXPECT_EQ(ResentUncertain(plan, resent), expected);
}

}  // namespace
