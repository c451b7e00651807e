// The DICOMDIR import on every platform, through DCMTK as each system's build has it (Debian's
// shared library on Linux, the static one built with wide file names on Windows).
#include <gtest/gtest.h>

#include <string>

#include "studymodel/DicomDirImport.h"
#include "studymodel/DicomDirTestSupport.h"
#include "studymodel/PatientList.h"
#include "testkit/TempFolder.h"

namespace {

std::vector<std::string> PatientNames(const CPatientList& list) {
    std::vector<std::string> names;
    for (const COMPatient& patient : list.m_patients) {
        names.push_back(patient.m_strPatientName);
    }
    return names;
}

TEST(DicomDirSharedTest, ReadsMediaWhateverTheFolderIsCalled) {
    ASSERT_FALSE(DicomDirFixtures().empty());
    const std::string dicomDir = ReadFile(DicomDirFixtures() + "/basic/DICOMDIR");
    ASSERT_FALSE(dicomDir.empty());
    // Names outside any one ANSI code page, as a disc copied to a clinic's drive may get.
    for (const char* folder :
         {"media",
          "m\xC3\xA9"
          "dias",
          "\xE7\x97\x85\xE9\x99\xA2 CD", "\xD0\xB0\xD1\x80\xD1\x85\xD0\xB8\xD0\xB2"}) {
        SCOPED_TRACE(folder);
        TempFolder dir;
        const std::string path = dir.WriteFile(std::string(folder) + "/DICOMDIR", dicomDir);
        CPatientList list;
        ASSERT_TRUE(ImportDicomDir(path, list));
        EXPECT_EQ(PatientNames(list), (std::vector<std::string>{"DOE^JOHN", "ROE^JANE"}));
    }
}

TEST(DicomDirSharedTest, RefusesAPathThatNamesNoFile) {
    TempFolder dir;
    CPatientList list;
    EXPECT_FALSE(ImportDicomDir(dir.Path("m\xC3\xA9"
                                         "dias/DICOMDIR"),
                                list));
    EXPECT_TRUE(list.m_patients.empty());
}

TEST(DicomDirSharedTest, GivesAnEmptyListForAFileThatIsNoDicomDir) {
    TempFolder dir;
    CPatientList list;
    ASSERT_TRUE(ImportDicomDir(dir.WriteFile("m\xC3\xA9"
                                             "dias/DICOMDIR",
                                             "not a DICOMDIR"),
                               list));
    EXPECT_TRUE(list.m_patients.empty());
}

}  // namespace
