#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Takes the parts of one upload body as they stream in: the "access_code" text and the one
// "file" part, whose bytes go straight to a new file in the incoming folder under a name the
// service makes up. Unless Commit moves it into place, the file is removed again.
class UploadSink {
public:
    enum class Problem { None, SecondFile, FieldTooLong, TooLarge, CannotWrite };

    UploadSink(std::string incomingDir, std::uint64_t maxFileBytes);
    ~UploadSink();
    UploadSink(const UploadSink&) = delete;
    UploadSink& operator=(const UploadSink&) = delete;

    // Both return false to stop the transfer; Trouble() then says why. A file beyond the size
    // limit is dropped, with Trouble() TooLarge.
    bool BeginPart(const std::string& name, const std::string& filename,
                   const std::string& contentType);
    bool Append(const char* data, size_t size);

    Problem Trouble() const { return m_problem; }
    bool HasAccessCode() const { return m_hasAccessCode; }
    const std::string& AccessCode() const { return m_accessCode; }
    bool HasFile() const { return m_fd >= 0 || m_closed; }
    const std::string& ClientFilename() const { return m_filename; }
    const std::string& ContentType() const { return m_contentType; }
    std::uint64_t FileSize() const { return m_fileBytes; }

    // Flushes the file and moves it to filesDir/storedName. False when that fails.
    bool Commit(const std::string& filesDir, const std::string& storedName);
    // Removes a file not committed, before the answer goes out: whoever reads the answer finds
    // no trace of a refused upload.
    void Discard();
    // Removes a committed file again (its record could not be stored).
    static void Remove(const std::string& filesDir, const std::string& storedName);

private:
    enum class Target { Ignore, AccessCode, File };
    bool Flush();
    bool Fail(Problem problem);

    std::string m_incomingDir;
    std::uint64_t m_maxFileBytes;
    Target m_target = Target::Ignore;
    Problem m_problem = Problem::None;

    bool m_hasAccessCode = false;
    std::string m_accessCode;

    std::string m_tempPath;
    int m_fd = -1;
    bool m_closed = false;
    std::string m_filename;
    std::string m_contentType;
    std::uint64_t m_fileBytes = 0;
    std::vector<char> m_buffer;
};
