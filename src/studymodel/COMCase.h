#pragma once

#include <string>

#include "studymodel/COMStudy.h"
#include "studymodel/COMType.h"
#include "studymodel/KeyedChildren.h"

// A patient's case with its studies; twenty texts T1-T20, T2 being the key.
class COMCase : public COMType {
public:
    COMCase() : COMType(kKindCase) {}
    const COMClassInfo& GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    COMStudy* FindStudy(const std::string& strKey);
    const COMStudy* FindStudy(const std::string& strKey) const;
    // Appends a copy unless a study with the same key (any letter case) is there already.
    void AddStudy(const COMStudy& study);

    void SetKey(const std::string& strKey);

    // A copy keeps the first of several studies with the same key.
    KeyedChildren<COMStudy, StudyKey> m_studies;
    std::string m_strText1;
    std::string m_strKey;  // T2
    std::string m_strText3;
    std::string m_strText4;
    std::string m_strText5;
    std::string m_strText6;
    std::string m_strText7;
    std::string m_strText8;
    std::string m_strText9;
    std::string m_strText10;
    std::string m_strText11;
    std::string m_strText12;
    std::string m_strText13;
    std::string m_strText14;
    std::string m_strText15;
    std::string m_strText16;
    std::string m_strText17;
    std::string m_strText18;
    std::string m_strText19;
    std::string m_strText20;
};

// The key a case is found by inside its parent.
inline const std::string& CaseKey(const COMCase& caseRecord) {
    return caseRecord.m_strKey;
}
