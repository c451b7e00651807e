#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Outcome of reading an archive.
enum class ArchiveStatus {
    kOk,
    kEndOfData,    // the data ended inside a record
    kBadLength,    // a text length that no archive can hold (64-bit form beyond 31 bits)
    kTooManyItems  // writing only: a collection too large for a 32-bit count
};

// A short English description of a status, for messages.
const char* ArchiveStatusText(ArchiveStatus status);

// A byte archive in the layout of the model's records: little-endian 32-bit integers and texts
// with a length prefix. One object either stores (appending to a byte vector) or loads (from a
// byte range it does not own). Loading stops at the first error, which sticks: every later
// read fails too, so a record's Serialize reads on without checking each item and the caller
// looks at Status() at the end.
class CArchive {
public:
    // Stores into *out, appending.
    explicit CArchive(std::vector<uint8_t>* out);
    // Loads from [data, data + size); the bytes must outlive the archive.
    CArchive(const uint8_t* data, size_t size);

    bool IsStoring() const { return m_pOut != nullptr; }
    bool IsLoading() const { return m_pOut == nullptr; }
    bool Ok() const { return m_status == ArchiveStatus::kOk; }
    ArchiveStatus Status() const { return m_status; }
    // Bytes consumed so far when loading.
    size_t Position() const { return m_nPos; }

    // Writes or reads one item, as the direction of the archive says. On a failed read the
    // value is left as it was.
    void Int(int32_t& value);
    void Text(std::string& value);

    void WriteInt(int32_t value);
    void WriteText(const std::string& value);
    bool ReadInt(int32_t& value);
    bool ReadText(std::string& value);
    // A count of child records; false (and an error) when it does not fit 32 bits.
    bool WriteCount(size_t count);

    // The schema number loading assumes for document records: below 2 a document has no tail.
    // Records of this format carry no schema, so loading assumes 2 unless told otherwise.
    void SetDocumentSchema(int32_t schema) { m_nDocumentSchema = schema; }
    int32_t GetDocumentSchema() const { return m_nDocumentSchema; }

    // Forgives an end-of-data error (and only that): the rest of the data counts as used up.
    void ForgiveEndOfData();

    void Fail(ArchiveStatus status);

private:
    bool Take(size_t n, const uint8_t*& bytes);
    bool ReadUnsigned(size_t n, uint64_t& value);
    bool ReadLength(uint64_t& length, bool& wide);
    void WriteLength(uint64_t length);
    void WriteUnsigned(uint64_t value, size_t n);

    std::vector<uint8_t>* m_pOut = nullptr;
    const uint8_t* m_pData = nullptr;
    size_t m_nSize = 0;
    size_t m_nPos = 0;
    ArchiveStatus m_status = ArchiveStatus::kOk;
    int32_t m_nDocumentSchema = 2;
};

class CPatientList;

// The whole tree of a patient list as archive bytes.
std::vector<uint8_t> WritePatientListArchive(CPatientList& list);
// Reads an archive's patients into list (which is not emptied first; patients whose key is
// already there are dropped). On an error the patients read before it stay in the list.
ArchiveStatus ReadPatientListArchive(const std::vector<uint8_t>& data, CPatientList& list);
