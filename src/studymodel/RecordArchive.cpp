// The archive layout of every model record: which members, in which order. Storing and loading
// walk the same lines, so the two directions cannot drift apart.
#include "studymodel/Archive.h"
#include "studymodel/StudyModel.h"

namespace {

// A count, then each child. A child is read into a fresh record and appended only when it was
// read whole, straight into the collection without the key check of the Add operations.
template <class Children>
void SerializeChildren(CArchive& ar, Children& children) {
    using T = typename Children::value_type;
    if (ar.IsStoring()) {
        if (ar.WriteCount(children.size())) {
            for (T& child : children) {
                child.Serialize(ar);
            }
        }
        return;
    }
    int32_t count = 0;
    ar.ReadInt(count);
    // The count is never used to reserve: a forged one runs out of data at the first missing
    // child.
    for (int32_t i = 0; i < count && ar.Ok(); ++i) {
        T child;
        child.Serialize(ar);
        if (ar.Ok()) {
            children.push_back(std::move(child));
        }
    }
}

}  // namespace

void COMPatient::Serialize(CArchive& ar) {
    ar.Int(m_nType);
    ar.Text(m_strKey);
    ar.Text(m_strPatientName);
    ar.Text(m_strPatientID);
    ar.Text(m_strText5);
    ar.Text(m_strText4);
    SerializeChildren(ar, m_cases);
}

void COMCase::Serialize(CArchive& ar) {
    ar.Int(m_nType);
    ar.Text(m_strKey);
    for (std::string* text :
         {&m_strText3, &m_strText4, &m_strText5, &m_strText6, &m_strText7, &m_strText8, &m_strText9,
          &m_strText10, &m_strText11, &m_strText12, &m_strText13, &m_strText14, &m_strText15,
          &m_strText19, &m_strText17, &m_strText18}) {
        ar.Text(*text);
    }
    SerializeChildren(ar, m_studies);
}

void COMStudy::Serialize(CArchive& ar) {
    ar.Int(m_nType);
    for (std::string* text : {&m_strKey, &m_strAccessionNumber, &m_strText5, &m_strText6,
                              &m_strText7, &m_strStudyDateTime, &m_strStudyDateTime2, &m_strText10,
                              &m_strText11, &m_strText12, &m_strStudyDescription, &m_strText15,
                              &m_strText17, &m_strText21, &m_strText22, &m_strStudyInstanceUID}) {
        ar.Text(*text);
    }
    SerializeChildren(ar, m_reports);
    SerializeChildren(ar, m_series);
}

void COMReport::Serialize(CArchive& ar) {
    ar.Int(m_nType);
    // The eighth text goes out twice and T9 never; reading stores both copies into T8.
    for (std::string* text :
         {&m_strText1, &m_strKey, &m_strText3, &m_strText4, &m_strText5, &m_strText6, &m_strText7,
          &m_strText8, &m_strText8, &m_strText10, &m_strText11}) {
        ar.Text(*text);
    }
    SerializeChildren(ar, m_series);
}

void COMSeries::Serialize(CArchive& ar) {
    ar.Int(m_nType);
    for (std::string* text : {&m_strText1, &m_strSeriesNumber, &m_strSeriesDescription, &m_strText4,
                              &m_strText5, &m_strText6, &m_strText7}) {
        ar.Text(*text);
    }
    ar.Int(m_nReserved);
    for (std::string* text : {&m_strModality, &m_strText9, &m_strText11, &m_strText12, &m_strText10,
                              &m_strSeriesInstanceUID}) {
        ar.Text(*text);
    }
    SerializeChildren(ar, m_documents);
}

void COMDocument::Serialize(CArchive& ar) {
    ar.Int(m_nType);
    ar.Text(m_strText7);
    ar.Text(m_strKey);
    ar.Int(m_nInstanceNumber);
    for (std::string* text :
         {&m_strDisplayName, &m_strFileType, &m_strFileID, &m_strText12, &m_strText13, &m_strText14,
          &m_strText15, &m_strText16, &m_strText17, &m_strText18, &m_strText19, &m_strText20,
          &m_strText21, &m_strText22, &m_strAltKey, &m_strLabel}) {
        ar.Text(*text);
    }
    // The tail came with schema 2. Older documents end here; an archive that ends inside the
    // tail still gives the document as far as it was read.
    if (ar.IsLoading() && (ar.GetDocumentSchema() < 2 || !ar.Ok())) {
        return;
    }
    ar.Text(m_strText24);
    ar.Text(m_strText25);
    ar.Text(m_strText26);
    ar.Int(m_nReserved);
    if (ar.IsLoading()) {
        ar.ForgiveEndOfData();
    }
}

void CPatientList::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        if (ar.WriteCount(m_patients.size())) {
            for (COMPatient& patient : m_patients) {
                patient.Serialize(ar);
            }
        }
        return;
    }
    int32_t count = 0;
    ar.ReadInt(count);
    for (int32_t i = 0; i < count && ar.Ok(); ++i) {
        COMPatient patient;
        patient.Serialize(ar);
        if (ar.Ok()) {
            AddPatient(patient);
        }
    }
}

std::vector<uint8_t> WritePatientListArchive(CPatientList& list) {
    std::vector<uint8_t> bytes;
    CArchive ar(&bytes);
    list.Serialize(ar);
    return bytes;
}

ArchiveStatus ReadPatientListArchive(const std::vector<uint8_t>& data, CPatientList& list) {
    CArchive ar(data.data(), data.size());
    list.Serialize(ar);
    return ar.Status();
}
