#include "studymodel/COMCase.h"

#include "studymodel/ChildCollection.h"

using namespace studymodel_detail;

namespace {
const std::string& StudyKey(const COMStudy& study) {
    return study.m_strKey;
}
}  // namespace

COMCase::COMCase(const COMCase& other) : COMType(other) {
    CopyFields(other);
}

COMCase& COMCase::operator=(const COMCase& other) {
    if (this != &other) {
        COMType::operator=(other);
        CopyFields(other);
    }
    return *this;
}

void COMCase::CopyFields(const COMCase& o) {
    m_strText1 = o.m_strText1;
    m_strKey = o.m_strKey;
    m_strText3 = o.m_strText3;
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
    CopyUnique(m_studies, o.m_studies, StudyKey);
}

COMStudy* COMCase::FindStudy(const std::string& key) {
    return FindByKey(m_studies, key, StudyKey);
}

const COMStudy* COMCase::FindStudy(const std::string& key) const {
    return FindByKey(m_studies, key, StudyKey);
}

void COMCase::AddStudy(const COMStudy& study) {
    AddUnique(m_studies, study, StudyKey);
}

void COMCase::SetKey(const std::string& strKey) {
    m_strKey = strKey;
}
