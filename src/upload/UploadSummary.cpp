/*
 * Groups files by source, patient and study as they are added one at a time, so that the totals
 * can be shown before sending. A file counts under the latest source, then either under one study
 * or as non-DICOM, so the study counts plus nNonDicomFiles equal TotalFiles(). Lookups are linear
 * and keep the order in which patients and studies were first met.
 */
#include "upload/UploadSummary.h"

#include <algorithm>

namespace {

// A patient is the same person when name, ID and birth date all agree: the ID alone is
// reused between sites, and the name alone between people.
bool SamePatient(const PatientSummary& patient, const DicomHeader& header) {
    return patient.strName == header.strPatientName && patient.strId == header.strPatientId &&
           patient.strBirthDate == header.strBirthDate;
}

// Files without a study UID are grouped by what a person would see of the study.
bool SameStudy(const StudySummary& study, const DicomHeader& header) {
    // A study with a UID never matches a file without one, even when date and description agree.
    if (!study.strUid.empty() || !header.strStudyUid.empty()) {
        return study.strUid == header.strStudyUid;
    }
    return study.strDate == header.strStudyDate &&
           study.strDescription == header.strStudyDescription;
}

// The reference points into the vector and holds only until the next patient is added. StudyFor
// grows the patient's own studies, not this list, so AddFile can chain the two calls.
PatientSummary& PatientFor(std::vector<PatientSummary>& patients, const DicomHeader& header) {
    for (PatientSummary& patient : patients) {
        if (SamePatient(patient, header)) {
            return patient;
        }
    }
    patients.push_back({header.strPatientName, header.strPatientId, header.strBirthDate, {}});
    return patients.back();
}

StudySummary& StudyFor(PatientSummary& patient, const DicomHeader& header) {
    for (StudySummary& study : patient.studies) {
        if (SameStudy(study, header)) {
            return study;
        }
    }
    // Date and description come from the first file met; later files with the same UID do not
    // change them. nFiles starts at 0 because AddFile does the counting.
    StudySummary study;
    study.strUid = header.strStudyUid;
    study.strDate = header.strStudyDate;
    study.strDescription = header.strStudyDescription;
    patient.studies.push_back(std::move(study));
    return patient.studies.back();
}

}  // namespace

std::size_t UploadSummary::TotalFiles() const {
    std::size_t total = 0;
    for (const SourceSummary& source : sources) {
        total += source.nFiles;
    }
    return total;
}

std::uint64_t UploadSummary::TotalBytes() const {
    std::uint64_t total = 0;
    for (const SourceSummary& source : sources) {
        total += source.nBytes;
    }
    return total;
}

void UploadSummaryBuilder::BeginSource(SourceKind kind, const std::string& path) {
    SourceSummary source;
    source.kind = kind;
    source.strPath = path;
    m_summary.sources.push_back(std::move(source));
}

void UploadSummaryBuilder::AddFile(const FileFacts& facts) {
    // back() on an empty vector is undefined, so files added before any BeginSource go under a
    // File source with an empty path.
    if (m_summary.sources.empty()) {
        BeginSource(SourceKind::File, std::string());
    }
    SourceSummary& source = m_summary.sources.back();
    ++source.nFiles;
    source.nBytes += facts.nSize;
    // Placed after the source's counts, so a file that is unreadable or not DICOM still adds to
    // the totals.
    if (!facts.bOpened || facts.read != HeaderRead::Dicom) {
        ++m_summary.nNonDicomFiles;
        return;
    }
    StudySummary& study = StudyFor(PatientFor(m_summary.patients, facts.header), facts.header);
    ++study.nFiles;
    const std::string& modality = facts.header.strModality;
    if (!modality.empty() && std::find(study.modalities.begin(), study.modalities.end(),
                                       modality) == study.modalities.end()) {
        study.modalities.push_back(modality);
    }
}

std::string JoinModalities(const std::vector<std::string>& modalities) {
    std::string joined;
    for (const std::string& modality : modalities) {
        // An empty result marks the first entry: "CT" then "MR" gives "CT, MR", and an empty list
        // gives an empty text.
        joined += joined.empty() ? "" : ", ";
        joined += modality;
    }
    return joined;
}
