/*
 * Keeps a study's series and reports in two separate keyed collections, series found by UID and
 * reports by key, and assigns the study's main texts.
 */
#include "studymodel/COMStudy.h"

COMSeries* COMStudy::FindSeries(const std::string& uid) {
    return m_series.Find(uid);
}

const COMSeries* COMStudy::FindSeries(const std::string& uid) const {
    return m_series.Find(uid);
}

// A series whose UID is already present is dropped together with its documents, without notice;
// FindSeries then returns the one stored first.
void COMStudy::AddSeries(const COMSeries& series) {
    m_series.Add(series);
}

COMReport* COMStudy::FindReport(const std::string& key) {
    return m_reports.Find(key);
}

const COMReport* COMStudy::FindReport(const std::string& key) const {
    return m_reports.Find(key);
}

void COMStudy::AddReport(const COMReport& report) {
    m_reports.Add(report);
}

// A case finds studies by strKey, not by the Study Instance UID, so two studies sharing a UID
// under different keys both stay.
void COMStudy::SetAttributes(const std::string& strKey, const std::string& strAccessionNumber,
                             const std::string& strStudyDateTime,
                             const std::string& strStudyDateTime2,
                             const std::string& strStudyDescription,
                             const std::string& strStudyInstanceUID) {
    m_strKey = strKey;
    m_strAccessionNumber = strAccessionNumber;
    m_strStudyDateTime = strStudyDateTime;
    m_strStudyDateTime2 = strStudyDateTime2;
    m_strStudyDescription = strStudyDescription;
    m_strStudyInstanceUID = strStudyInstanceUID;
}
