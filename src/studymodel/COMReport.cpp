/*
 * Finds and adds a report's series by UID, leaving both to its keyed collection.
 */
#include "studymodel/COMReport.h"

COMSeries* COMReport::FindSeries(const std::string& uid) {
    return m_series.Find(uid);
}

const COMSeries* COMReport::FindSeries(const std::string& uid) const {
    return m_series.Find(uid);
}

void COMReport::AddSeries(const COMSeries& series) {
    m_series.Add(series);
}
