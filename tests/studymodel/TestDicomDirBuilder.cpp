/*
 * Turns a tree of TestRecord values into a DICOMDIR file through DCMTK. Each record is filled in,
 * then its children are added depth first, and only then is it hung under its parent. The first
 * failure ends the work with false before the file is written.
 */
#include "studymodel/TestDicomDirBuilder.h"

#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dctag.h>

#include <cstdio>
#include <map>
#include <memory>

namespace {

E_DirRecType RecordType(const std::string& name) {
    static const std::map<std::string, E_DirRecType> types = {{"PATIENT", ERT_Patient},
                                                              {"STUDY", ERT_Study},
                                                              {"SERIES", ERT_Series},
                                                              {"IMAGE", ERT_Image},
                                                              {"PRESENTATION", ERT_Presentation}};
    const auto it = types.find(name);
    // An unlisted type name is not an error; it becomes a private record.
    return it == types.end() ? ERT_Private : it->second;
}

bool AddRecord(DcmDirectoryRecord& parent, const TestRecord& record) {
    auto child =
        std::make_unique<DcmDirectoryRecord>(RecordType(record.type), nullptr, OFFilename());
    for (const auto& [keyword, value] : record.attributes) {
        DcmTag tag;
        // Keywords are looked up in DCMTK's data dictionary, so a misspelt one, or a dictionary
        // that isn't loaded, makes the build fail.
        if (DcmTag::findTagFromName(keyword.c_str(), tag).bad() ||
            child->putAndInsertString(tag, value.c_str()).bad()) {
            return false;
        }
    }
    for (const TestRecord& grandChild : record.children) {
        if (!AddRecord(*child, grandChild)) {
            return false;
        }
    }
    if (parent.insertSub(child.get()).bad()) {
        return false;
    }
    // The parent owns the record once insertSub has succeeded. Until then the unique_ptr frees it
    // on every early return; keeping it longer would delete it twice.
    child.release();
    return true;
}

}  // namespace

bool WriteTestDicomDir(const std::string& path, const std::vector<TestRecord>& records) {
    // DcmDicomDir loads a file that already exists at the path, so a leftover one would add its
    // old records to the new set.
    std::remove(path.c_str());
    DcmDicomDir dicomDir(OFFilename(path.c_str()), "TESTSET");
    for (const TestRecord& record : records) {
        if (!AddRecord(dicomDir.getRootRecord(), record)) {
            return false;
        }
    }
    return dicomDir.write().good();
}
