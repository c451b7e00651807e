/*
 * Fills a document from one bundle of attributes, then derives the file ID and display name from
 * the values just copied.
 */
#include "studymodel/COMDocument.h"

void COMDocument::SetAttributes(const COMDocumentAttributes& a) {
    m_strText7 = a.strText7;
    m_strKey = a.strKey;
    m_nInstanceNumber = a.nInstanceNumber;
    m_strLabel = a.strLabel;
    m_strFileType = a.strFileType;
    m_strFileID = a.strFileID;
    m_strText12 = a.strText12;
    m_strText13 = a.strText13;
    m_strText14 = a.strText14;
    m_strText15 = a.strText15;
    m_strText16 = a.strText16;
    m_strText17 = a.strText17;
    m_strText18 = a.strText18;
    m_strText19 = a.strText19;
    m_strText20 = a.strText20;
    m_strText21 = a.strText21;
    m_strText22 = a.strText22;
    m_strAltKey = a.strAltKey;

    // A document without a file of its own is still addressable through its key.
    if (m_strFileID.empty()) {
        m_strFileID = m_strKey;
    }
    // Relies on the label and instance number set above: an empty label with instance number 5
    // gives "Image 5", while the label itself stays empty.
    m_strDisplayName = m_strLabel;
    if (m_strDisplayName.empty()) {
        m_strDisplayName = "Image " + std::to_string(m_nInstanceNumber);
    }
    // T1-T5 and T27-T30 are not touched, so a Series Instance UID set earlier survives this call.
    m_strText24.clear();
    m_strText25.clear();
    m_strText26.clear();
    m_nReserved = 0;
}
