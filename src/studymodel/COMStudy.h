#pragma once

#include <string>

#include "studymodel/COMReport.h"
#include "studymodel/COMSeries.h"
#include "studymodel/COMType.h"
#include "studymodel/KeyedChildren.h"

// A study with its series and reports; thirty texts T1-T30, T3 being the key.
class COMStudy : public COMType {
public:
    COMStudy() : COMType(kKindStudy) {}
    const COMClassInfo& GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    COMSeries* FindSeries(const std::string& strSeriesInstanceUID);
    const COMSeries* FindSeries(const std::string& strSeriesInstanceUID) const;
    // Appends a copy unless a series with the same UID (any letter case) is there already.
    void AddSeries(const COMSeries& series);

    COMReport* FindReport(const std::string& strKey);
    const COMReport* FindReport(const std::string& strKey) const;
    // Appends a copy unless a report with the same key (any letter case) is there already.
    void AddReport(const COMReport& report);

    void SetAttributes(const std::string& strKey, const std::string& strAccessionNumber,
                       const std::string& strStudyDateTime, const std::string& strStudyDateTime2,
                       const std::string& strStudyDescription,
                       const std::string& strStudyInstanceUID);

    // A copy keeps the first of several series with one UID and of several reports with one key.
    KeyedChildren<COMSeries, SeriesKey> m_series;
    KeyedChildren<COMReport, ReportKey> m_reports;
    std::string m_strText1;
    std::string m_strText2;
    std::string m_strKey;              // T3
    std::string m_strAccessionNumber;  // T4
    std::string m_strText5;
    std::string m_strText6;
    std::string m_strText7;
    std::string m_strStudyDateTime;   // T8: Study Date followed by Study Time
    std::string m_strStudyDateTime2;  // T9: the same text again
    std::string m_strText10;
    std::string m_strText11;
    std::string m_strText12;
    std::string m_strStudyDescription;  // T13
    std::string m_strText14;
    std::string m_strText15;
    std::string m_strText16;
    std::string m_strText17;
    std::string m_strText18;
    std::string m_strText19;
    std::string m_strText20;
    std::string m_strText21;
    std::string m_strText22;
    std::string m_strStudyInstanceUID;  // T23
    std::string m_strText24;
    std::string m_strText25;
    std::string m_strText26;
    std::string m_strText27;
    std::string m_strText28;
    std::string m_strText29;
    std::string m_strText30;
};

// The key a study is found by inside its parent.
inline const std::string& StudyKey(const COMStudy& study) {
    return study.m_strKey;
}
