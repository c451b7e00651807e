/*
 * Hands case lookups and additions to the patient's keyed collection and assigns the three texts
 * that identify the patient.
 */
#include "studymodel/COMPatient.h"

COMCase* COMPatient::FindCase(const std::string& key) {
    return m_cases.Find(key);
}

const COMCase* COMPatient::FindCase(const std::string& key) const {
    return m_cases.Find(key);
}

void COMPatient::AddCase(const COMCase& caseRecord) {
    m_cases.Add(caseRecord);
}

// Cases and the other texts keep their values; no duplicate check runs here on the new key.
void COMPatient::SetAttributes(const std::string& strKey, const std::string& strPatientID,
                               const std::string& strPatientName) {
    m_strKey = strKey;
    m_strPatientID = strPatientID;
    m_strPatientName = strPatientName;
}
