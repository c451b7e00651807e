#pragma once

#include <cstdint>
#include <string>

#include "studymodel/COMCase.h"
#include "studymodel/COMType.h"
#include "studymodel/KeyedChildren.h"

// A patient with its cases; texts T1-T23 (key, Patient ID, Patient's Name, twenty more) and
// one integer.
class COMPatient : public COMType {
public:
    COMPatient() : COMType(kKindPatient) {}
    const COMClassInfo& GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    COMCase* FindCase(const std::string& strKey);
    const COMCase* FindCase(const std::string& strKey) const;
    // Appends a copy unless a case with the same key (any letter case) is there already.
    void AddCase(const COMCase& caseRecord);

    void SetAttributes(const std::string& strKey, const std::string& strPatientID,
                       const std::string& strPatientName);

    // A copy keeps the first of several cases with the same key.
    KeyedChildren<COMCase, CaseKey> m_cases;
    std::string m_strKey;          // T1
    std::string m_strPatientID;    // T2
    std::string m_strPatientName;  // T3, components separated by "^"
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
    std::string m_strText21;
    std::string m_strText22;
    std::string m_strText23;
    int32_t m_nReserved = 0;

protected:
    // Lets a derived record keep its own kind code.
    explicit COMPatient(int32_t nType) : COMType(nType) {}
};
