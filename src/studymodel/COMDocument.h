#pragma once

#include <cstdint>
#include <string>

#include "studymodel/COMType.h"

// The values COMDocument::SetAttributes assigns in one call. Unnamed texts are numbered as the
// document's own texts.
struct COMDocumentAttributes {
    std::string strText7;
    std::string strKey;
    int32_t nInstanceNumber = 0;
    std::string strLabel;
    std::string strFileType;
    std::string strFileID;
    std::string strText12;
    std::string strText13;
    std::string strText14;
    std::string strText15;
    std::string strText16;
    std::string strText17;
    std::string strText18;
    std::string strText19;
    std::string strText20;
    std::string strText21;
    std::string strText22;
    std::string strAltKey;
};

// One referenced file. Members are in the record's own order: texts T1-T7, the instance
// number, texts T8-T26, a second integer, texts T27-T30.
class COMDocument : public COMType {
public:
    COMDocument() : COMType(kKindDocument) {}
    const COMClassInfo& GetRuntimeClass() const override;
    void Serialize(CArchive& ar) override;

    // Assigns T7, the key, the instance number, the label, the file type, the file ID and
    // T12-T23, then derives: a missing file ID becomes the key, the display name is the label
    // or else "Image <instance number>", and T24-T26 and the second integer are cleared.
    void SetAttributes(const COMDocumentAttributes& attributes);

    std::string m_strText1;
    std::string m_strText2;
    std::string m_strText3;
    std::string m_strSeriesInstanceUID;  // T4
    std::string m_strText5;
    std::string m_strKey;  // T6
    std::string m_strText7;
    int32_t m_nInstanceNumber = 0;
    std::string m_strDisplayName;  // T8
    std::string m_strLabel;        // T9
    std::string m_strFileType;     // T10
    std::string m_strFileID;       // T11, components joined by "\"
    std::string m_strText12;
    std::string m_strText13;
    std::string m_strText14;
    std::string m_strText15;
    std::string m_strText16;
    std::string m_strText17;
    std::string m_strText18;
    std::string m_strText19;
    std::string m_strText20;
    std::string m_strText21;
    std::string m_strText22;
    std::string m_strAltKey;  // T23
    std::string m_strText24;
    std::string m_strText25;
    std::string m_strText26;
    int32_t m_nReserved = 0;
    std::string m_strText27;
    std::string m_strText28;
    std::string m_strText29;
    std::string m_strText30;
};
