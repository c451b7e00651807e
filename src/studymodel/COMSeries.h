#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "studymodel/COMDocument.h"
#include "studymodel/COMType.h"

// A series and its documents. Texts T1-T7, one integer, texts T8-T15; the Series Instance UID
// (T13) is the series' key.
class COMSeries : public COMType {
public:
    COMSeries() : COMType(kKindSeries) {}
    const COMClassInfo& GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    // Appends a copy of the document; documents carry no key check.
    void AddDocument(const COMDocument& document);

    void SetAttributes(const std::string& strSeriesNumber, const std::string& strSeriesDescription,
                       const std::string& strModality, const std::string& strSeriesInstanceUID);

    std::vector<COMDocument> m_documents;
    std::string m_strText1;
    std::string m_strSeriesNumber;       // T2
    std::string m_strSeriesDescription;  // T3
    std::string m_strText4;
    std::string m_strText5;
    std::string m_strText6;
    std::string m_strText7;
    int32_t m_nReserved = 0;
    std::string m_strModality;  // T8
    std::string m_strText9;
    std::string m_strText10;
    std::string m_strText11;
    std::string m_strText12;
    std::string m_strSeriesInstanceUID;  // T13
    std::string m_strText14;
    std::string m_strText15;
};

// The key a series is found by inside a study or a report.
inline const std::string& SeriesKey(const COMSeries& series) {
    return series.m_strSeriesInstanceUID;
}
