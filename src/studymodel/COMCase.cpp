/*
 * Finds and adds a case's studies through its keyed collection, and sets the key the case itself
 * is found by.
 */
#include "studymodel/COMCase.h"

COMStudy* COMCase::FindStudy(const std::string& key) {
    return m_studies.Find(key);
}

const COMStudy* COMCase::FindStudy(const std::string& key) const {
    return m_studies.Find(key);
}

void COMCase::AddStudy(const COMStudy& study) {
    m_studies.Add(study);
}

void COMCase::SetKey(const std::string& strKey) {
    m_strKey = strKey;
}
