/*
 * Checks the HTML pages that list a code's files, above all that text supplied by clients reaches
 * them escaped. The first two tests call the page functions directly with built records, so they
 * can fill each text field with hostile input. The others start a service of their own, upload and
 * register over HTTP, and then read the page back, which also covers storage, query decoding and
 * response headers. Both routes share one table of names with the exact text expected for each.
 */
#include <gtest/gtest.h>

#include "FilesPage.h"
#include "testkit/ServiceProcess.h"
#include "testkit/ServiceRequests.h"

namespace {

struct NameCase {
    const char* label;
    std::string name;
    std::string shown;  // how the page must write it
};

// The expected forms are written out by hand, so a mistake in HtmlEscape cannot hide in them. An
// ampersand is escaped even where it already begins an entity: "a&amp;b.dcm" must become
// "a&amp;amp;b.dcm", or the browser would show a different name. Line breaks and UTF-8 bytes pass
// through unchanged.
const std::vector<NameCase> kAwkwardNames = {
    {"quotes", "C:\\a \"quoted\" 'name'.dcm", "C:\\a &quot;quoted&quot; &#39;name&#39;.dcm"},
    {"markup", "<script>alert(1)</script>.dcm", "&lt;script&gt;alert(1)&lt;/script&gt;.dcm"},
    {"attribute break", "x\" onmouseover=\"alert(1)", "x&quot; onmouseover=&quot;alert(1)"},
    {"entity", "a&amp;b.dcm", "a&amp;amp;b.dcm"},
    {"sql", "Robert'); DROP TABLE uploads;--", "Robert&#39;); DROP TABLE uploads;--"},
    {"sql quote", "x' OR '1'='1", "x&#39; OR &#39;1&#39;=&#39;1"},
    {"line break", "two\r\nlines.dcm", "two\r\nlines.dcm"},
    {"utf-8", "Z\xc3\xbcrich \xe6\x97\xa5.dcm", "Z\xc3\xbcrich \xe6\x97\xa5.dcm"},
};

TEST(FilesPageHtmlTest, EveryNameIsEscapedWhereverThePageShowsIt) {
    std::vector<StoredUpload> uploads;
    std::vector<Registration> registrations;
    for (const auto& c : kAwkwardNames) {
        EXPECT_EQ(HtmlEscape(c.name), c.shown) << c.label;
        uploads.push_back({c.name, "application/" + c.name, "stored", 4, "2024-01-01 " + c.name});
        // Only the first field gets the "reg " prefix, so the search for that cell below cannot be
        // satisfied by an upload's row or by another field.
        registrations.push_back({"reg " + c.name, c.name, c.name, c.name, c.name, c.name, c.name});
    }
    // The code carries markup as well. No name in the table contains <b>, so finding that tag in
    // the page would point to the code.
    const std::string page = FilesPage("Q1<b>", uploads, registrations);
    for (const auto& c : kAwkwardNames) {
        EXPECT_NE(page.find("<td>" + c.shown + "</td><td>application/" + c.shown + "</td>"),
                  std::string::npos)
            << c.label;
        EXPECT_NE(page.find("<td>reg " + c.shown + "</td>"), std::string::npos) << c.label;
    }
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_EQ(page.find("<b>"), std::string::npos);
    // A raw quote before the space would end an attribute; the escaped form has a semicolon there,
    // so it does not match.
    EXPECT_EQ(page.find("\" onmouseover"), std::string::npos);
}

TEST(FilesPageHtmlTest, EmptyListsSaySoAndTheOtherPagesEscapeToo) {
    const std::string empty = FilesPage("Q1", {}, {});
    EXPECT_NE(empty.find("No files have arrived."), std::string::npos);
    EXPECT_NE(empty.find("No files are registered."), std::string::npos);
    const std::string unknown = UnknownCodePage("<b>Q1'\"</b>");
    EXPECT_NE(unknown.find("&lt;b&gt;Q1&#39;&quot;&lt;/b&gt;"), std::string::npos) << unknown;
    EXPECT_EQ(unknown.find("<b>"), std::string::npos);
    const std::string index = IndexPage();
    EXPECT_NE(index.find("action=\"/files\""), std::string::npos);
    EXPECT_NE(index.find("name=\"code\""), std::string::npos);
}

TEST(FilesPageTest, ShowsEveryUploadedAndRegisteredNameEscaped) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    std::string code = NewVcdCode(service.Port());
    for (const auto& c : kAwkwardNames) {
        ASSERT_EQ(Upload(service.Port(), code, c.name, "data").status, 200) << c.label;
        // ASSERT stops at the first refused name, since the page checks below need all of them
        // stored.
        ASSERT_EQ(PostForm(service.Port(), endpoint::kAddFileSL,
                           {{field::kAccessCode, code}, {field::kFile, "reg " + c.name}})
                      .status,
                  200)
            << c.label;
    }
    RawAnswer page = GetPage(service.Port(), "/files?code=" + code);
    ASSERT_EQ(page.status, 200);
    EXPECT_EQ(page.Header("Content-Type"), "text/html; charset=utf-8");
    // With this policy the browser loads and runs no scripts, a second barrier should a name ever
    // get through unescaped.
    EXPECT_NE(page.Header("Content-Security-Policy").find("default-src 'none'"), std::string::npos);
    for (const auto& c : kAwkwardNames) {
        EXPECT_NE(page.body.find("<td>" + c.shown + "</td>"), std::string::npos) << c.label;
        EXPECT_NE(page.body.find("<td>reg " + c.shown + "</td>"), std::string::npos) << c.label;
    }
    EXPECT_EQ(page.body.find("<script"), std::string::npos);
    EXPECT_EQ(page.body.find("\" onmouseover"), std::string::npos);
    // The names that look like SQL were stored as data: a later upload still works.
    EXPECT_EQ(Upload(service.Port(), code, "after.dcm", "data").status, 200);
}

TEST(FilesPageTest, ListsOnlyTheFilesOfItsOwnCode) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    std::string mine = NewVcdCode(service.Port());
    std::string other = NewVcdCode(service.Port());
    ASSERT_EQ(Upload(service.Port(), mine, "mine.dcm", "1").status, 200);
    ASSERT_EQ(Upload(service.Port(), other, "other.dcm", "2").status, 200);
    RawAnswer page = GetPage(service.Port(), "/files?code=" + mine);
    EXPECT_NE(page.body.find("mine.dcm"), std::string::npos);
    EXPECT_EQ(page.body.find("other.dcm"), std::string::npos);
}

TEST(FilesPageTest, AnUnknownCodeGetsA404PageThatEscapesIt) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    // The query decodes to <b>Q1'"</b>, so the page must escape the decoded text, not echo the
    // percent signs.
    RawAnswer page = GetPage(service.Port(), "/files?code=%3Cb%3EQ1%27%22%3C%2Fb%3E");
    EXPECT_EQ(page.status, 404);
    EXPECT_NE(page.body.find("&lt;b&gt;Q1&#39;&quot;&lt;/b&gt;"), std::string::npos) << page.body;
    EXPECT_EQ(page.body.find("<b>"), std::string::npos);
    // Leaving the code out altogether is answered like an unknown one.
    EXPECT_EQ(GetPage(service.Port(), "/files").status, 404);
}

TEST(FilesPageTest, TheStartPageAsksForACode) {
    ServiceProcess service;
    ASSERT_TRUE(service.Running()) << service.Error();
    RawAnswer page = GetPage(service.Port(), "/");
    EXPECT_EQ(page.status, 200);
    EXPECT_NE(page.body.find("action=\"/files\""), std::string::npos);
    EXPECT_NE(page.body.find("name=\"code\""), std::string::npos);
}

}  // namespace
