#pragma once

#include <cstdint>
#include <ctime>
#include <list>
#include <string>
#include <vector>

#include "studymodel/COMClient.h"
#include "studymodel/COMDocument.h"
#include "studymodel/COMPatient.h"
#include "support/LxMutex.h"

// The base of the named mutex's name; the construction time follows it.
inline constexpr const char kPatientListMutexBase[] = "RAViruzedaVezuvAzi";

// Holds one study-model tree. Patients never move while they are in the list, so a pointer from
// FindPatient stays good until that patient is removed.
class CPatientList {
public:
    CPatientList();
    virtual const COMClassInfo& GetRuntimeClass() const;
    virtual ~CPatientList();
    // Writes the patients with their trees, or reads patients through AddPatient.
    virtual void Serialize(CArchive& ar);
    CPatientList(const CPatientList&) = delete;
    CPatientList& operator=(const CPatientList&) = delete;

    // Empties both lists and resets the import kind; takes no lock.
    void Clear();
    // First patient whose key equals strKey without regard to letter case, or null.
    COMPatient* FindPatient(const std::string& strKey);
    const COMPatient* FindPatient(const std::string& strKey) const;
    // Under m_mutex: appends a copy of the patient unless its key is already in the list.
    void AddPatient(const COMPatient& patient);
    // Every document below the patients' studies' series, in tree order (reports' series and
    // clients are not visited). Pointers stay good until the tree changes.
    std::vector<COMDocument*> CollectDocuments();

    // The mutex name for a list made at time t: the base, then "-%Y%m%d%H%M%S" of local time.
    static std::string MakeMutexName(std::time_t t);

    std::list<COMPatient> m_patients;
    std::list<COMClient> m_clients;  // never filled by this program
    CLxMutex m_mutex;
    std::string m_strText;  // never filled by this program
    int32_t m_nImportKind = 0;
};
