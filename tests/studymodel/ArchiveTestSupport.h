/*
 * Spells out expected archive bytes one item at a time and lists the text members of the record
 * types in a fixed order. An ArchiveBytes call appends to one growing vector and returns the same
 * object, so calls chain in the order the bytes should appear, and Bytes() hands over the result.
 * The list functions return pointers into a record, and NumberTexts writes a prefix and a position
 * through them. Nothing here calls the archive code, so a mistake there cannot slip into the
 * expectation.
 */
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "studymodel/StudyModel.h"

// Expected archive bytes, spelled item by item. Texts here stay below 255 bytes, so their
// prefix is one byte and the expectation does not depend on the writer's prefix rules.
class ArchiveBytes {
public:
    // Lowest byte first. The cast to uint32_t makes the shifts work on the two's complement bits
    // of a negative value: -2 gives FE FF FF FF.
    ArchiveBytes& Int(int32_t value) {
        for (int i = 0; i < 4; ++i) {
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i)));
        }
        return *this;
    }
    // The size is cut to one byte, so a text must stay below 255 bytes: 255 would give FF, which
    // starts a longer prefix, and 256 would give 00.
    ArchiveBytes& Text(const std::string& text) {
        m_bytes.push_back(static_cast<uint8_t>(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        return *this;
    }
    ArchiveBytes& Texts(std::initializer_list<const char*> texts) {
        for (const char* text : texts) {
            Text(text);
        }
        return *this;
    }
    // Keeps the low 8 bits of each number and adds no length, for bytes that are neither an Int
    // nor a Text.
    ArchiveBytes& Raw(std::initializer_list<int> bytes) {
        for (int b : bytes) {
            m_bytes.push_back(static_cast<uint8_t>(b));
        }
        return *this;
    }
    ArchiveBytes& Append(const std::vector<uint8_t>& bytes) {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    // Refers to the builder's own vector, so it must not outlive the builder.
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Record texts are set to their own numbers ("D7" in a document's T7), so that the bytes show
// which member went where.
inline std::vector<std::string*> DocumentTexts(COMDocument& d) {
    // The order is the contract: a member's place, counted from 1, is the number NumberTexts gives
    // it. m_strText7 stands seventh, and a member with a name of its own takes the free number, so
    // m_strKey is 6 and m_strAltKey 23. Moving an entry shifts the numbers after it. The pointers
    // last as long as d.
    return {&d.m_strText1,  &d.m_strText2,    &d.m_strText3,  &d.m_strSeriesInstanceUID,
            &d.m_strText5,  &d.m_strKey,      &d.m_strText7,  &d.m_strDisplayName,
            &d.m_strLabel,  &d.m_strFileType, &d.m_strFileID, &d.m_strText12,
            &d.m_strText13, &d.m_strText14,   &d.m_strText15, &d.m_strText16,
            &d.m_strText17, &d.m_strText18,   &d.m_strText19, &d.m_strText20,
            &d.m_strText21, &d.m_strText22,   &d.m_strAltKey, &d.m_strText24,
            &d.m_strText25, &d.m_strText26,   &d.m_strText27, &d.m_strText28,
            &d.m_strText29, &d.m_strText30};
}

inline std::vector<std::string*> SeriesTexts(COMSeries& s) {
    return {&s.m_strText1,
            &s.m_strSeriesNumber,
            &s.m_strSeriesDescription,
            &s.m_strText4,
            &s.m_strText5,
            &s.m_strText6,
            &s.m_strText7,
            &s.m_strModality,
            &s.m_strText9,
            &s.m_strText10,
            &s.m_strText11,
            &s.m_strText12,
            &s.m_strSeriesInstanceUID,
            &s.m_strText14,
            &s.m_strText15};
}

inline std::vector<std::string*> ReportTexts(COMReport& r) {
    return {&r.m_strText1, &r.m_strKey,    &r.m_strText3, &r.m_strText4,
            &r.m_strText5, &r.m_strText6,  &r.m_strText7, &r.m_strText8,
            &r.m_strText9, &r.m_strText10, &r.m_strText11};
}

inline std::vector<std::string*> StudyTexts(COMStudy& s) {
    return {&s.m_strText1,
            &s.m_strText2,
            &s.m_strKey,
            &s.m_strAccessionNumber,
            &s.m_strText5,
            &s.m_strText6,
            &s.m_strText7,
            &s.m_strStudyDateTime,
            &s.m_strStudyDateTime2,
            &s.m_strText10,
            &s.m_strText11,
            &s.m_strText12,
            &s.m_strStudyDescription,
            &s.m_strText14,
            &s.m_strText15,
            &s.m_strText16,
            &s.m_strText17,
            &s.m_strText18,
            &s.m_strText19,
            &s.m_strText20,
            &s.m_strText21,
            &s.m_strText22,
            &s.m_strStudyInstanceUID,
            &s.m_strText24,
            &s.m_strText25,
            &s.m_strText26,
            &s.m_strText27,
            &s.m_strText28,
            &s.m_strText29,
            &s.m_strText30};
}

inline std::vector<std::string*> CaseTexts(COMCase& c) {
    return {&c.m_strText1,  &c.m_strKey,    &c.m_strText3,  &c.m_strText4,  &c.m_strText5,
            &c.m_strText6,  &c.m_strText7,  &c.m_strText8,  &c.m_strText9,  &c.m_strText10,
            &c.m_strText11, &c.m_strText12, &c.m_strText13, &c.m_strText14, &c.m_strText15,
            &c.m_strText16, &c.m_strText17, &c.m_strText18, &c.m_strText19, &c.m_strText20};
}

inline std::vector<std::string*> PatientTexts(COMPatient& p) {
    return {&p.m_strKey,    &p.m_strPatientID, &p.m_strPatientName, &p.m_strText4,  &p.m_strText5,
            &p.m_strText6,  &p.m_strText7,     &p.m_strText8,       &p.m_strText9,  &p.m_strText10,
            &p.m_strText11, &p.m_strText12,    &p.m_strText13,      &p.m_strText14, &p.m_strText15,
            &p.m_strText16, &p.m_strText17,    &p.m_strText18,      &p.m_strText19, &p.m_strText20,
            &p.m_strText21, &p.m_strText22,    &p.m_strText23};
}

// Sets the i-th text to prefix followed by i (counting from 1).
inline void NumberTexts(const std::vector<std::string*>& texts, const std::string& prefix) {
    // The index starts at 0 and the member numbers at 1: with prefix "S", index 12 of SeriesTexts,
    // m_strSeriesInstanceUID, becomes "S13".
    for (size_t i = 0; i < texts.size(); ++i) {
        *texts[i] = prefix + std::to_string(i + 1);
    }
}
