#include "studymodel/COMStudy.h"

#include "studymodel/ChildCollection.h"

using namespace studymodel_detail;

namespace {
const std::string& ReportKey(const COMReport& report) {
    return report.m_strKey;
}
}  // namespace

COMStudy::COMStudy(const COMStudy& other) : COMType(other) {
    CopyFields(other);
}

COMStudy& COMStudy::operator=(const COMStudy& other) {
    if (this != &other) {
        COMType::operator=(other);
        CopyFields(other);
    }
    return *this;
}

void COMStudy::CopyFields(const COMStudy& o) {
    m_strText1 = o.m_strText1;
    m_strText2 = o.m_strText2;
    m_strKey = o.m_strKey;
    m_strAccessionNumber = o.m_strAccessionNumber;
    m_strText5 = o.m_strText5;
    m_strText6 = o.m_strText6;
    m_strText7 = o.m_strText7;
    m_strStudyDateTime = o.m_strStudyDateTime;
    m_strStudyDateTime2 = o.m_strStudyDateTime2;
    m_strText10 = o.m_strText10;
    m_strText11 = o.m_strText11;
    m_strText12 = o.m_strText12;
    m_strStudyDescription = o.m_strStudyDescription;
    m_strText14 = o.m_strText14;
    m_strText15 = o.m_strText15;
    m_strText16 = o.m_strText16;
    m_strText17 = o.m_strText17;
    m_strText18 = o.m_strText18;
    m_strText19 = o.m_strText19;
    m_strText20 = o.m_strText20;
    m_strText21 = o.m_strText21;
    m_strText22 = o.m_strText22;
    m_strStudyInstanceUID = o.m_strStudyInstanceUID;
    m_strText24 = o.m_strText24;
    m_strText25 = o.m_strText25;
    m_strText26 = o.m_strText26;
    m_strText27 = o.m_strText27;
    m_strText28 = o.m_strText28;
    m_strText29 = o.m_strText29;
    m_strText30 = o.m_strText30;
    CopyUnique(m_series, o.m_series, SeriesKey);
    CopyUnique(m_reports, o.m_reports, ReportKey);
}

COMSeries* COMStudy::FindSeries(const std::string& uid) {
    return FindByKey(m_series, uid, SeriesKey);
}

const COMSeries* COMStudy::FindSeries(const std::string& uid) const {
    return FindByKey(m_series, uid, SeriesKey);
}

void COMStudy::AddSeries(const COMSeries& series) {
    AddUnique(m_series, series, SeriesKey);
}

COMReport* COMStudy::FindReport(const std::string& key) {
    return FindByKey(m_reports, key, ReportKey);
}

const COMReport* COMStudy::FindReport(const std::string& key) const {
    return FindByKey(m_reports, key, ReportKey);
}

void COMStudy::AddReport(const COMReport& report) {
    AddUnique(m_reports, report, ReportKey);
}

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
