#include "studymodel/DicomHeader.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <dcmtk/config/osconfig.h>
#include <dcmtk/dcmdata/dcdatset.h>
#include <dcmtk/dcmdata/dcdeftag.h>
#include <dcmtk/dcmdata/dcfilefo.h>
#include <dcmtk/dcmdata/dcistrma.h>
#include <dcmtk/oflog/oflog.h>

#include "support/FileSystem.h"

namespace {

constexpr std::uint64_t kSignatureOffset = 128;
constexpr char kSignature[4] = {'D', 'I', 'C', 'M'};
// The first read covers the preamble, the meta header and the attributes of a usual image
// before its pixel data, so most files take one read in all.
constexpr std::size_t kFirstRead = 16 * 1024;
constexpr std::size_t kLaterRead = 64 * 1024;

// DCMTK's reader over a file the caller already holds open. It reads with positioned reads
// into a buffer of its own, so the bytes read for the signature serve the parser too.
class OpenFileProducer : public DcmProducer {
public:
    OpenFileProducer(CReadFile& file, std::uint64_t size) : m_file(file), m_size(size) {}

    // Fills the buffer from offset 0; false when the file could not be read.
    bool ReadFirst() { return Fill(0, kFirstRead); }
    const char* FirstBytes() const { return m_buffer.data(); }
    std::size_t FirstCount() const { return m_buffer.size(); }

    OFBool good() const override { return m_status.good(); }
    OFCondition status() const override { return m_status; }
    OFBool eos() override { return m_position >= m_size; }
    offile_off_t avail() override {
        return m_status.good() ? static_cast<offile_off_t>(m_size - std::min(m_position, m_size))
                               : 0;
    }

    offile_off_t read(void* buf, offile_off_t buflen) override {
        char* out = static_cast<char*>(buf);
        offile_off_t done = 0;
        while (done < buflen && m_status.good() && !eos()) {
            if (!Buffered() && !Fill(m_position, std::max<std::size_t>(kLaterRead, 1))) {
                break;
            }
            const std::size_t at = static_cast<std::size_t>(m_position - m_bufferStart);
            const std::size_t count = std::min<std::size_t>(
                m_buffer.size() - at, static_cast<std::size_t>(buflen - done));
            std::memcpy(out + done, m_buffer.data() + at, count);
            done += static_cast<offile_off_t>(count);
            m_position += count;
        }
        return done;
    }

    offile_off_t skip(offile_off_t skiplen) override {
        const std::uint64_t count = std::min<std::uint64_t>(static_cast<std::uint64_t>(skiplen),
                                                            static_cast<std::uint64_t>(avail()));
        m_position += count;
        return static_cast<offile_off_t>(count);
    }

    void putback(offile_off_t num) override {
        const std::uint64_t back = static_cast<std::uint64_t>(num);
        if (back > m_position) {
            m_status = EC_PutbackFailed;
            return;
        }
        m_position -= back;
    }

private:
    bool Buffered() const {
        return m_position >= m_bufferStart && m_position < m_bufferStart + m_buffer.size();
    }

    bool Fill(std::uint64_t offset, std::size_t count) {
        m_buffer.resize(static_cast<std::size_t>(std::min<std::uint64_t>(count, m_size - offset)));
        std::size_t have = 0;
        while (have < m_buffer.size()) {
            const long long got =
                m_file.ReadAt(m_buffer.data() + have, m_buffer.size() - have, offset + have);
            if (got <= 0) {
                break;  // shorter than measured, or unreadable: parse what there is
            }
            have += static_cast<std::size_t>(got);
        }
        m_buffer.resize(have);
        m_bufferStart = offset;
        if (have == 0) {
            m_size = offset;  // nothing more to read: the stream ends here
            return false;
        }
        return true;
    }

    CReadFile& m_file;
    std::uint64_t m_size;
    std::vector<char> m_buffer;
    std::uint64_t m_bufferStart = 0;
    std::uint64_t m_position = 0;
    OFCondition m_status = EC_Normal;
};

// DCMTK's input stream needs its producer before its own construction: hence the holder base.
struct ProducerHolder {
    OpenFileProducer producer;
};

class OpenFileStream : private ProducerHolder, public DcmInputStream {
public:
    OpenFileStream(OpenFileProducer&& made, CReadFile& file, std::uint64_t size)
        : ProducerHolder{std::move(made)}, DcmInputStream(&producer), m_file(file), m_size(size) {}
    DcmInputStreamFactory* newFactory() const override;

private:
    CReadFile& m_file;
    std::uint64_t m_size;
};

// Values longer than the read limit are not read while parsing but skipped, and read from the
// file only when asked for, as DCMTK's own file stream does. So a length field that claims
// gigabytes costs nothing: the skip ends at the end of the file. The file must stay open while
// such a value is read, which it is for as long as ReadDicomHeader runs.
class OpenFileStreamFactory : public DcmInputStreamFactory {
public:
    OpenFileStreamFactory(CReadFile& file, std::uint64_t size, offile_off_t offset)
        : m_file(file), m_size(size), m_offset(offset) {}

    DcmInputStream* create() const override {
        auto* stream = new OpenFileStream(OpenFileProducer(m_file, m_size), m_file, m_size);
        stream->skip(m_offset);
        return stream;
    }
    DcmInputStreamFactory* clone() const override { return new OpenFileStreamFactory(*this); }
    DcmInputStreamFactoryType ident() const override { return DFT_DcmInputFileStreamFactory; }

private:
    CReadFile& m_file;
    std::uint64_t m_size;
    offile_off_t m_offset;
};

DcmInputStreamFactory* OpenFileStream::newFactory() const {
    // A stream read through a decompressing filter cannot be found again by its offset.
    if (currentProducer() != &producer) {
        return nullptr;
    }
    return new OpenFileStreamFactory(m_file, m_size, tell());
}

// The attributes taken are short texts (64 characters at most in a sound file): a longer value
// is a damaged one, and is not read at all.
constexpr Uint32 kLongestText = 64 * 1024;

// The value of an attribute read whole; one that the end of the file or a fault cut short is
// left out, since its buffer holds only part of the value.
std::string Text(DcmItem& item, const DcmTagKey& tag) {
    DcmElement* element = nullptr;
    OFString value;
    if (item.findAndGetElement(tag, element, OFFalse).bad() || element == nullptr ||
        element->transferState() != ERW_ready || element->getLengthField() > kLongestText ||
        element->getOFString(value, 0).bad()) {
        return {};
    }
    return std::string(value.c_str(), value.length());
}

// Values stored in another character set than ASCII or UTF-8 are converted, so that a name
// shows as its person wrote it; a conversion that fails leaves the stored bytes.
void ConvertToUtf8(DcmDataset& dataset) {
    const std::string charset = Text(dataset, DCM_SpecificCharacterSet);
    if (!charset.empty() && charset != "ISO_IR 6" && charset != "ISO_IR 192") {
        dataset.convertToUTF8();
    }
}

void TakeAttributes(DcmDataset& dataset, DicomHeader& header) {
    ConvertToUtf8(dataset);
    header.strPatientName = Text(dataset, DCM_PatientName);
    header.strPatientId = Text(dataset, DCM_PatientID);
    header.strBirthDate = Text(dataset, DCM_PatientBirthDate);
    header.strStudyDate = Text(dataset, DCM_StudyDate);
    header.strStudyDescription = Text(dataset, DCM_StudyDescription);
    header.strModality = Text(dataset, DCM_Modality);
    header.strStudyUid = Text(dataset, DCM_StudyInstanceUID);
    header.strSeriesUid = Text(dataset, DCM_SeriesInstanceUID);
}

// DCMTK reports every oddity of a file through its own logger, on the console by default; a
// damaged file is an expected input here, so the library stays silent.
void SilenceDcmtkLogger() {
    static const bool silenced = [] {
        OFLog::getLogger("dcmtk").setLogLevel(OFLogger::OFF_LOG_LEVEL);
        return true;
    }();
    (void)silenced;
}

}  // namespace

HeaderRead ReadDicomHeader(CReadFile& file, std::uint64_t size, DicomHeader& header) {
    header = DicomHeader{};
    OpenFileProducer producer(file, size);
    if (size < kSignatureOffset + sizeof kSignature || !producer.ReadFirst() ||
        producer.FirstCount() < kSignatureOffset + sizeof kSignature ||
        std::memcmp(producer.FirstBytes() + kSignatureOffset, kSignature, sizeof kSignature) != 0) {
        return HeaderRead::NotDicom;
    }
    SilenceDcmtkLogger();
    OpenFileStream stream(std::move(producer), file, size);
    DcmFileFormat format;
    format.transferInit();
    // A fault part-way leaves the attributes read before it, which is all a summary needs.
    (void)format.readUntilTag(stream, EXS_Unknown, EGL_noChange, DCM_MaxReadLength, DCM_PixelData);
    // Taken before the transfer ends, which forgets which values were read whole.
    if (DcmDataset* dataset = format.getDataset()) {
        TakeAttributes(*dataset, header);
    }
    format.transferEnd();
    return HeaderRead::Dicom;
}
