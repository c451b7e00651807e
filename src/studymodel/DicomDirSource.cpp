/*
 * Collects the files a DICOMDIR refers to, for an upload. Both public entry points run the same
 * routine: it imports the record tree, optionally asks about the patients, then resolves each
 * document's file ID to a path.
 */
#include "studymodel/DicomDirSource.h"

#include "studymodel/DicomDirImport.h"
#include "studymodel/DicomDirPath.h"
#include "studymodel/PatientList.h"
#include "studymodel/StudyModelTexts.h"
#include "support/Prompter.h"

std::string MakePatientConfirmation(const std::vector<std::string>& patientNames) {
    std::string text = kPatientsFoundHead + std::to_string(patientNames.size()) + "\n";
    for (const std::string& name : patientNames) {
        text += name;
        text += '\n';
    }
    text += kPatientsFoundQuestion;
    return text;
}

namespace {

// Reads the DICOMDIR and, when `prompter` is given, asks about its patients first.
bool TakeDicomDirFiles(std::vector<std::string>& files, const std::string& dicomDirPath,
                       Prompter* prompter) {
    if (!IsExistingFile(dicomDirPath)) {
        return true;
    }
    CPatientList list;
    ImportDicomDir(dicomDirPath, list);
    // These pointers lead into list, so list must stay alive and unchanged until the loop below
    // has finished.
    const std::vector<COMDocument*> documents = list.CollectDocuments();

    std::vector<std::string> names;
    for (const COMPatient& patient : list.m_patients) {
        names.push_back(patient.m_strPatientName);
    }
    // Asked before anything is appended, so a No leaves files as it was. An empty list still asks,
    // with a count of 0.
    if (prompter != nullptr && !prompter->Confirm(MakePatientConfirmation(names))) {
        return false;
    }

    CDicomDirFileResolver resolver(dicomDirPath);
    for (const COMDocument* document : documents) {
        std::string path = resolver.Resolve(document->m_strFileID);
        // IDs that resolve to no file are passed over silently; two documents naming one file add
        // its path twice.
        if (!path.empty()) {
            files.push_back(std::move(path));
        }
    }
    return true;
}

}  // namespace

bool AddDicomDirFiles(std::vector<std::string>& files, const std::string& dicomDirPath,
                      Prompter& prompter) {
    return TakeDicomDirFiles(files, dicomDirPath, &prompter);
}

void AppendDicomDirFiles(std::vector<std::string>& files, const std::string& dicomDirPath) {
    TakeDicomDirFiles(files, dicomDirPath, nullptr);
}
