// The one place that speaks to DCMTK: it reads the DICOMDIR's record tree and copies what the
// study model keeps into it.
#include "studymodel/DicomDirImport.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcdicdir.h>
#include <dcmtk/dcmdata/dcdirrec.h>
#include <dcmtk/dcmdata/dcstack.h>
#include <dcmtk/dcmdata/dcvr.h>
#include <dcmtk/oflog/oflog.h>

#include "studymodel/DicomDirPath.h"
#include "studymodel/LeadingInteger.h"
#include "studymodel/PatientList.h"
#include "studymodel/RecordKeys.h"
#include "studymodel/RecordTypeScan.h"
#include "support/LxMutex.h"
#include "support/TextRules.h"
#ifdef _WIN32
#include "support/Win32Text.h"
#endif

namespace {

// DCMTK reports every oddity of a file through its own logger, on the console by default.
// The program keeps no log and a damaged DICOMDIR is an expected input, so the library is kept
// silent whenever it is used. Its data dictionary needs no such care: the packaged library
// loads it from its own install path without any environment variable.
void SilenceDcmtkLogger() {
    OFLog::getLogger("dcmtk").setLogLevel(OFLogger::OFF_LOG_LEVEL);
}

// The first value of an attribute of the record itself; empty when missing or unreadable.
std::string ReadText(DcmDirectoryRecord& record, const DcmTagKey& tag) {
    OFString value;
    if (record.findAndGetOFString(tag, value, 0, OFFalse).bad()) {
        return {};
    }
    return std::string(value.c_str(), value.length());
}

// Cuts every backslash-separated component of a code string to the longest a code string may
// hold, the correction DcmByteString::verify(OFTrue) is meant to make.
std::string CutComponents(const std::string& value, size_t maxLength) {
    std::string cut;
    size_t start = 0;
    for (;;) {
        const size_t end = value.find('\\', start);
        const size_t length = (end == std::string::npos ? value.size() : end) - start;
        cut.append(value, start, std::min(length, maxLength));
        if (end == std::string::npos) {
            return cut;
        }
        cut += '\\';
        start = end + 1;
    }
}

// The whole Referenced File ID, its components joined by single backslashes; empty when the
// record has none or it is not held as a code string. DCMTK 3.6.7's verify(OFTrue) throws
// std::out_of_range when the last component is too long, so a crafted DICOMDIR would end the
// program: the same correction is made here instead.
std::string ReadFileId(DcmDirectoryRecord& record) {
    DcmStack stack;
    if (record.search(DCM_ReferencedFileID, stack, ESM_fromHere, OFFalse).bad()) {
        return {};
    }
    DcmObject* top = stack.top();
    if (top == nullptr || top->ident() != EVR_CS) {
        return {};
    }
    char* value = nullptr;
    if (static_cast<DcmElement*>(top)->getString(value).bad() || value == nullptr) {
        return {};
    }
    return CutComponents(value, DcmVR(EVR_CS).getMaxValueLength());
}

void ImportDocument(DcmDirectoryRecord& record, COMSeries* series) {
    COMDocumentAttributes attributes;
    attributes.nInstanceNumber = LeadingInteger(ReadText(record, DCM_InstanceNumber));
    attributes.strFileID = ReadFileId(record);
    attributes.strFileType = "DCM";
    attributes.strKey = MakeRecordKey();
    attributes.strAltKey = MakeRecordKey();
    COMDocument document;
    document.SetAttributes(attributes);
    if (series != nullptr) {
        document.m_strSeriesInstanceUID = series->m_strSeriesInstanceUID;
        series->AddDocument(document);
    }
}

void ImportSeries(DcmDirectoryRecord& record, COMStudy* study) {
    std::string uid = ReadText(record, DCM_SeriesInstanceUID);
    std::string number = ReadText(record, DCM_SeriesNumber);
    const std::string description = ReadText(record, DCM_SeriesDescription);
    const std::string modality = ReadText(record, DCM_Modality);
    if (number.empty()) {
        number = MakeRecordKey();
    }
    if (uid.empty()) {
        uid = MakeFallbackUid();
    }
    COMSeries series;
    series.SetAttributes(number, description, modality, uid);

    // Presentation states are no images of their own; a second record with a UID already in
    // the study adds its documents to the series already there.
    COMSeries* current = nullptr;
    if (study != nullptr && !EqualsNoCase(modality, "PR")) {
        study->AddSeries(series);
        current = study->FindSeries(uid);
    }
    for (DcmDirectoryRecord* child = record.nextSub(nullptr); child != nullptr;
         child = record.nextSub(child)) {
        ImportDocument(*child, current);
    }
}

// A patient gets its one case at its first study; the list's mutex guards the addition.
COMCase* MakeCase(CPatientList& list, COMPatient* patient) {
    COMCase caseRecord;
    caseRecord.SetKey(MakeRecordKey());
    if (patient == nullptr) {
        return nullptr;
    }
    CLxMutexLocker lock(list.m_mutex);
    patient->AddCase(caseRecord);
    return patient->FindCase(caseRecord.m_strKey);
}

void ImportStudy(DcmDirectoryRecord& record, CPatientList& list, COMPatient* patient,
                 COMCase*& currentCase) {
    std::string uid = ReadText(record, DCM_StudyInstanceUID);
    const std::string date = ReadText(record, DCM_StudyDate);
    const std::string time = ReadText(record, DCM_StudyTime);
    const std::string accession = ReadText(record, DCM_AccessionNumber);
    const std::string description = ReadText(record, DCM_StudyDescription);
    if (currentCase == nullptr) {
        currentCase = MakeCase(list, patient);
    }
    const std::string key = MakeRecordKey();
    if (uid.empty()) {
        uid = MakeFallbackUid();
    }
    COMStudy study;
    study.SetAttributes(key, accession, date + time, date + time, description, uid);

    COMStudy* current = nullptr;
    if (currentCase != nullptr) {
        currentCase->AddStudy(study);
        current = currentCase->FindStudy(key);
    }
    for (DcmDirectoryRecord* child = record.nextSub(nullptr); child != nullptr;
         child = record.nextSub(child)) {
        ImportSeries(*child, current);
    }
}

void ImportPatient(DcmDirectoryRecord& record, CPatientList& list) {
    COMPatient patient;
    const std::string key = MakeRecordKey();
    patient.SetAttributes(key, ReadText(record, DCM_PatientID), ReadText(record, DCM_PatientName));
    list.AddPatient(patient);
    COMPatient* stored = list.FindPatient(key);

    COMCase* currentCase = nullptr;
    for (DcmDirectoryRecord* child = record.nextSub(nullptr); child != nullptr;
         child = record.nextSub(child)) {
        ImportStudy(*child, list, stored, currentCase);
    }
}

// DCMTK opens a narrow name in the ANSI code page on Windows, which cannot spell every folder a
// disc is copied into; the wide name reaches any path.
OFFilename DcmtkFileName(const std::string& path) {
#if defined(_WIN32) && defined(WIDE_CHAR_FILE_IO_FUNCTIONS)
    return OFFilename(WideFromUtf8(path).c_str(), OFTrue);
#else
    return OFFilename(path.c_str());
#endif
}

// Walks the DICOMDIR's records into list. DCMTK may throw while it reads the file.
void ImportRecords(const std::string& path, CPatientList& list) {
    // Whatever the library could not read shows up as missing records, so the status of the
    // opening needs no separate look.
    DcmDicomDir dicomDir(DcmtkFileName(path), nullptr);
    DcmDirectoryRecord& root = dicomDir.getRootRecord();
    for (DcmDirectoryRecord* child = root.nextSub(nullptr); child != nullptr;
         child = root.nextSub(child)) {
        ImportPatient(*child, list);
    }
}

// The file's first bytes, as many as any real DICOMDIR holds; the scan needs no more.
std::string ReadHead(const std::string& path) {
    const std::streamoff kMaxBytes = 256 << 20;
    std::ifstream in(std::filesystem::u8path(path), std::ios::binary | std::ios::ate);
    const std::streamoff size = std::min<std::streamoff>(in.tellg(), kMaxBytes);
    std::string bytes(static_cast<size_t>(std::max<std::streamoff>(size, 0)), '\0');
    in.seekg(0);
    in.read(&bytes[0], static_cast<std::streamsize>(bytes.size()));
    bytes.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return bytes;
}

}  // namespace

bool ImportDicomDir(const std::string& path, CPatientList& list) {
    if (!IsExistingFile(path)) {
        return false;
    }
    list.Clear();
    list.m_nImportKind = 3;
    if (HasOverlongRecordType(ReadHead(path))) {
        return true;  // DCMTK would throw and leak on it: no readable DICOMDIR
    }

    SilenceDcmtkLogger();
    try {
        ImportRecords(path, list);
    } catch (...) {
        // Nothing DCMTK throws may end the program: a file it gives up on this way is no
        // readable DICOMDIR, like any other it cannot read.
        list.Clear();
        list.m_nImportKind = 3;
    }
    return true;
}
