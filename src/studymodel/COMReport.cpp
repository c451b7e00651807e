#include "studymodel/COMReport.h"

#include "studymodel/ChildCollection.h"

using namespace studymodel_detail;

COMReport::COMReport(const COMReport& other) : COMType(other) {
    CopyFields(other);
}

COMReport& COMReport::operator=(const COMReport& other) {
    if (this != &other) {
        COMType::operator=(other);
        CopyFields(other);
    }
    return *this;
}

void COMReport::CopyFields(const COMReport& o) {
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
    CopyUnique(m_series, o.m_series, SeriesKey);
}

COMSeries* COMReport::FindSeries(const std::string& uid) {
    return FindByKey(m_series, uid, SeriesKey);
}

const COMSeries* COMReport::FindSeries(const std::string& uid) const {
    return FindByKey(m_series, uid, SeriesKey);
}

void COMReport::AddSeries(const COMSeries& series) {
    AddUnique(m_series, series, SeriesKey);
}
