#pragma once

#include <cstdint>

// Kind codes of the model records, stored in every record and archived with it. Code 6 is
// not used by any record.
enum COMKind : int32_t {
    kKindPatient = 1,
    kKindCase = 2,
    kKindStudy = 3,
    kKindSeries = 4,
    kKindDocument = 5,
    kKindReport = 7,
    kKindClient = 8,
};

class CArchive;

// What the model registers about each of its classes: the class name and the schema number of
// its records.
struct COMClassInfo {
    const char* m_lpszClassName;
    int32_t m_nSchema;
};

// Base of every record of the study model. Nothing branches on the kind code; it only travels
// with the record.
class COMType {
public:
    explicit COMType(int32_t nType) : m_nType(nType) {}
    virtual const COMClassInfo& GetRuntimeClass() const;
    virtual ~COMType() = default;
    // Writes the record with its subtree to the archive, or reads it from there into this
    // record, appending the children read to its collections.
    virtual void Serialize(CArchive& ar) = 0;

    int32_t m_nType;

protected:
    COMType(const COMType&) = default;
    COMType(COMType&&) noexcept = default;
    COMType& operator=(const COMType&) = default;
    COMType& operator=(COMType&&) noexcept = default;
};
