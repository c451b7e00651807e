#include "studymodel/COMPatient.h"

#include "studymodel/ChildCollection.h"

using namespace studymodel_detail;

namespace {
const std::string& CaseKey(const COMCase& caseRecord) {
    return caseRecord.m_strKey;
}
}  // namespace

COMPatient::COMPatient(const COMPatient& other) : COMType(other) {
    CopyFields(other);
}

COMPatient& COMPatient::operator=(const COMPatient& other) {
    if (this != &other) {
        COMType::operator=(other);
        CopyFields(other);
    }
    return *this;
}

void COMPatient::CopyFields(const COMPatient& o) {
    m_strKey = o.m_strKey;
    m_strPatientID = o.m_strPatientID;
    m_strPatientName = o.m_strPatientName;
    m_strText4 = o.m_strText4;
    m_strText5 = o.m_strText5;
    m_strText6 = o.m_strText6;
    m_strText7 = o.m_strText7;
    m_strText8 = o.m_strText8;
    m_strText9 = o.m_strText9;
    m_strText10 = o.m_strText10;
    m_strText11 = o.m_strText11;
    m_strText12 = o.m_strText12;
    m_strText13 = o.m_strText13;
    m_strText14 = o.m_strText14;
    m_strText15 = o.m_strText15;
    m_strText16 = o.m_strText16;
    m_strText17 = o.m_strText17;
    m_strText18 = o.m_strText18;
    m_strText19 = o.m_strText19;
    m_strText20 = o.m_strText20;
    m_strText21 = o.m_strText21;
    m_strText22 = o.m_strText22;
    m_strText23 = o.m_strText23;
    m_nReserved = o.m_nReserved;
    CopyUnique(m_cases, o.m_cases, CaseKey);
}

COMCase* COMPatient::FindCase(const std::string& key) {
    return FindByKey(m_cases, key, CaseKey);
}

const COMCase* COMPatient::FindCase(const std::string& key) const {
    return FindByKey(m_cases, key, CaseKey);
}

void COMPatient::AddCase(const COMCase& caseRecord) {
    AddUnique(m_cases, caseRecord, CaseKey);
}

void COMPatient::SetAttributes(const std::string& strKey, const std::string& strPatientID,
                               const std::string& strPatientName) {
    m_strKey = strKey;
    m_strPatientID = strPatientID;
    m_strPatientName = strPatientName;
}
