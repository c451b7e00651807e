/*
 * Appends documents to a series in call order, duplicates included, and assigns its four
 * descriptive texts.
 */
#include "studymodel/COMSeries.h"

void COMSeries::AddDocument(const COMDocument& document) {
    m_documents.push_back(document);
}

// The UID is the key AddSeries compares, so set it before adding the series to a study or report.
void COMSeries::SetAttributes(const std::string& strSeriesNumber,
                              const std::string& strSeriesDescription,
                              const std::string& strModality,
                              const std::string& strSeriesInstanceUID) {
    m_strSeriesNumber = strSeriesNumber;
    m_strSeriesDescription = strSeriesDescription;
    m_strModality = strModality;
    m_strSeriesInstanceUID = strSeriesInstanceUID;
}
