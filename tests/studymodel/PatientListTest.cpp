/*
 * Exercises CPatientList through its own members: adding and finding patients by key, clearing,
 * flattening the tree into documents, naming the mutex and waiting for it. Small builders make
 * patients, documents and series that carry little more than the key a test compares. Trees are
 * put together from the bottom up, documents into series, series into studies, studies into cases
 * and cases into a patient, before the patient goes into the list. The last test adds a second
 * thread that shares the list's mutex with the test thread.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <future>
#include <regex>
#include <string>
#include <thread>

#include "studymodel/PatientList.h"

namespace {

COMPatient MakePatient(const std::string& key, const std::string& name = "") {
    COMPatient patient;
    patient.m_strKey = key;
    patient.m_strPatientName = name;
    return patient;
}

COMDocument MakeDocument(const std::string& key) {
    COMDocument document;
    document.m_strKey = key;
    return document;
}

COMSeries MakeSeries(const std::string& uid, std::initializer_list<const char*> documents) {
    COMSeries series;
    series.m_strSeriesInstanceUID = uid;
    for (const char* key : documents) {
        series.AddDocument(MakeDocument(key));
    }
    return series;
}

}  // namespace

TEST(PatientList, StartsEmpty) {
    CPatientList list;
    EXPECT_TRUE(list.m_patients.empty());
    EXPECT_TRUE(list.m_clients.empty());
    EXPECT_EQ(list.m_nImportKind, 0);
    EXPECT_EQ(list.FindPatient(""), nullptr);
    EXPECT_EQ(list.FindPatient("K1"), nullptr);
}

TEST(PatientList, AddPatientKeepsFirstOfKeysDifferingInCase) {
    CPatientList list;
    list.AddPatient(MakePatient("K1", "first"));
    list.AddPatient(MakePatient("k1", "second"));
    ASSERT_EQ(list.m_patients.size(), 1u);
    COMPatient* upper = list.FindPatient("K1");
    COMPatient* lower = list.FindPatient("k1");
    ASSERT_NE(upper, nullptr);
    // Comparing pointers, not just names, shows that both spellings lead to the one stored
    // patient.
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(upper->m_strPatientName, "first");
}

TEST(PatientList, PatientsStayPutWhileOthersAreAdded) {
    CPatientList list;
    list.AddPatient(MakePatient("p0"));
    COMPatient* first = list.FindPatient("p0");
    for (int i = 1; i < 200; ++i) {
        list.AddPatient(MakePatient("p" + std::to_string(i)));
    }
    // The pointer was taken before 199 further additions, so this fails if growth moves stored
    // patients, as a reallocating vector would. The capital P also checks that lookup ignores
    // case.
    EXPECT_EQ(list.FindPatient("P0"), first);
    EXPECT_EQ(list.m_patients.size(), 200u);
}

TEST(PatientList, AddPatientCollapsesRepeatedCases) {
    COMPatient patient = MakePatient("p");
    COMCase c;
    c.m_strKey = "same";
    // Pushing into m_cases directly goes round AddCase, so the patient really holds the key twice
    // and the collapsing has to happen inside AddPatient.
    patient.m_cases.push_back(c);
    patient.m_cases.push_back(c);
    CPatientList list;
    list.AddPatient(patient);
    EXPECT_EQ(list.FindPatient("p")->m_cases.size(), 1u);
}

TEST(PatientList, ClearEmptiesEverything) {
    CPatientList list;
    list.AddPatient(MakePatient("a"));
    list.m_clients.emplace_back();
    list.m_strText = "x";
    list.m_nImportKind = 3;
    list.Clear();
    EXPECT_TRUE(list.m_patients.empty());
    EXPECT_TRUE(list.m_clients.empty());
    EXPECT_EQ(list.m_strText, "");
    EXPECT_EQ(list.m_nImportKind, 0);
    // Checked apart from m_patients being empty: a lookup by key must not find a patient that was
    // there before Clear.
    EXPECT_EQ(list.FindPatient("a"), nullptr);
}

TEST(PatientList, CollectDocumentsWalksTreeOrderAndSkipsReports) {
    CPatientList list;
    EXPECT_TRUE(list.CollectDocuments().empty());

    COMStudy study;
    study.m_strKey = "s1";
    study.AddSeries(MakeSeries("1", {"d1", "d2"}));
    study.AddSeries(MakeSeries("2", {"d3"}));
    COMReport report;
    report.m_strKey = "r";
    // The key "in-report" is missing from the expected list, so a walk that went into reports
    // would fail the comparison.
    report.AddSeries(MakeSeries("3", {"in-report"}));
    study.AddReport(report);
    COMStudy empty;
    empty.m_strKey = "s2";
    COMCase c;
    c.m_strKey = "c";
    c.AddStudy(study);
    c.AddStudy(empty);

    COMPatient first = MakePatient("a");
    first.AddCase(c);
    COMPatient second = MakePatient("b");
    COMStudy other;
    other.m_strKey = "s3";
    other.AddSeries(MakeSeries("4", {"d4"}));
    // The case is emptied and reused for the second patient. The first patient must have its own
    // copy by now, since d1 to d3 are still expected from it.
    c.m_studies.clear();
    c.AddStudy(other);
    second.AddCase(c);
    list.AddPatient(first);
    list.AddPatient(second);
    COMClient client;
    // The client holds a copy of the second patient. If the walk also went through m_clients, d4
    // would turn up twice.
    client.m_patients.push_back(second);
    list.m_clients.push_back(client);

    std::vector<std::string> keys;
    for (COMDocument* document : list.CollectDocuments()) {
        keys.push_back(document->m_strKey);
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"d1", "d2", "d3", "d4"}));
}

TEST(PatientList, CollectDocumentsOfStudyWithoutSeriesIsEmpty) {
    CPatientList list;
    COMPatient patient = MakePatient("p");
    COMCase c;
    COMStudy study;
    c.AddStudy(study);
    patient.AddCase(c);
    list.AddPatient(patient);
    EXPECT_TRUE(list.CollectDocuments().empty());
}

TEST(PatientList, MutexNameCarriesLocalTime) {
    // The current time can't be predicted here, so only the shape is checked: the fixed prefix and
    // 14 digits, four for the year and two each for month, day, hour, minute and second.
    const std::string name = CPatientList::MakeMutexName(std::time(nullptr));
    EXPECT_TRUE(std::regex_match(name, std::regex("RAViruzedaVezuvAzi-[0-9]{14}"))) << name;

    std::tm fixed{};
    fixed.tm_year = 2026 - 1900;
    fixed.tm_mon = 0;
    fixed.tm_mday = 2;
    fixed.tm_hour = 3;
    fixed.tm_min = 4;
    fixed.tm_sec = 5;
    // With -1, mktime works out for itself whether daylight saving applies, so 03:04:05 comes back
    // unchanged from the conversion to time_t and back to local time. Month 0 is January and
    // appears as 01.
    fixed.tm_isdst = -1;
    EXPECT_EQ(CPatientList::MakeMutexName(std::mktime(&fixed)),
              "RAViruzedaVezuvAzi-20260102030405");
}

// Another holder of the list's named mutex keeps AddPatient waiting until it lets go.
TEST(PatientList, AddPatientWaitsForTheMutex) {
    CPatientList list;
    std::promise<void> held;
    std::atomic<bool> released{false};
    std::thread holder([&] {
        const bool locked = list.m_mutex.Lock() && list.m_mutex.IsHeldByCurrentThread();
        // Signalled even when the lock failed, otherwise the test thread would wait forever. In
        // that case released stays false and the expectation on it reports the failure.
        held.set_value();
        if (locked) {
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
            // Set before Unlock: once AddPatient gets the mutex the flag must already be true, so
            // a false value means that it did not wait.
            released = true;
            list.m_mutex.Unlock();
        }
    });
    held.get_future().wait();
    list.AddPatient(MakePatient("p"));
    EXPECT_TRUE(released.load());
    holder.join();
    EXPECT_NE(list.FindPatient("p"), nullptr);
    // AddPatient ran on this thread, so this shows that it gave the mutex back before returning.
    EXPECT_FALSE(list.m_mutex.IsHeldByCurrentThread());
}
