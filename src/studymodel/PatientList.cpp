/*
 * Keeps the patients of one study-model tree, with lookup by key, guarded adding and a flat view
 * of the documents. Only AddPatient takes the mutex; the other methods leave locking to their
 * callers.
 */
#include "studymodel/PatientList.h"

#include <ctime>

#include "support/TextRules.h"
#include "support/TimeStamp.h"

std::string CPatientList::MakeMutexName(std::time_t t) {
    std::string name = kPatientListMutexBase;
    std::tm local{};
    // A time that cannot be broken down leaves the bare base name, still a usable mutex name.
    if (!BreakDownLocalTime(t, local)) {
        return name;
    }
    char buffer[128];
    // The suffix takes 15 characters for a four-digit year, such as "-20240131093005", so the
    // buffer has ample room. strftime returns the length without the terminator, which is what
    // append needs.
    const size_t n = std::strftime(buffer, sizeof buffer, "-%Y%m%d%H%M%S", &local);
    name.append(buffer, n);
    return name;
}

CPatientList::CPatientList() : m_mutex(MakeMutexName(std::time(nullptr)).c_str()) {}

CPatientList::~CPatientList() = default;

void CPatientList::Clear() {
    m_patients.clear();
    m_clients.clear();
    m_strText.clear();
    m_nImportKind = 0;
}

COMPatient* CPatientList::FindPatient(const std::string& strKey) {
    for (COMPatient& patient : m_patients) {
        if (EqualsNoCase(patient.m_strKey, strKey)) {
            return &patient;
        }
    }
    return nullptr;
}

const COMPatient* CPatientList::FindPatient(const std::string& strKey) const {
    // The cast is sound because the non-const search changes nothing; it is non-const only for the
    // pointer it returns.
    return const_cast<CPatientList*>(this)->FindPatient(strKey);
}

void CPatientList::AddPatient(const COMPatient& patient) {
    // The lock spans both the search and the append, so two threads adding the same key cannot
    // both find it absent.
    CLxMutexLocker lock(m_mutex);
    if (FindPatient(patient.m_strKey) == nullptr) {
        m_patients.push_back(patient);
    }
}

std::vector<COMDocument*> CPatientList::CollectDocuments() {
    std::vector<COMDocument*> documents;
    for (COMPatient& patient : m_patients) {
        for (COMCase& caseRecord : patient.m_cases) {
            for (COMStudy& study : caseRecord.m_studies) {
                for (COMSeries& series : study.m_series) {
                    for (COMDocument& document : series.m_documents) {
                        // The address is taken through references at each level, so callers get
                        // the stored documents themselves, not copies.
                        documents.push_back(&document);
                    }
                }
            }
        }
    }
    return documents;
}
