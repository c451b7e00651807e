#pragma once

#include <string>

#include "studymodel/COMSeries.h"
#include "studymodel/COMType.h"
#include "studymodel/KeyedChildren.h"

// A report with series of its own; texts T1-T11, T2 being the key.
class COMReport : public COMType {
public:
    COMReport() : COMType(kKindReport) {}
    const COMClassInfo& GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    COMSeries* FindSeries(const std::string& strSeriesInstanceUID);
    const COMSeries* FindSeries(const std::string& strSeriesInstanceUID) const;
    // Appends a copy unless a series with the same UID (any letter case) is there already.
    void AddSeries(const COMSeries& series);

    // A copy keeps the first of several series with the same UID.
    KeyedChildren<COMSeries, SeriesKey> m_series;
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
};

// The key a report is found by inside its parent.
inline const std::string& ReportKey(const COMReport& report) {
    return report.m_strKey;
}
