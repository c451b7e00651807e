#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "cloud/CloudSession.h"
#include "cloud/FormPostClient.h"

// A session of its own for each test, with limits short enough that a dead server fails fast.
inline CloudSessionOptions ShortLimits() {
    CloudSessionOptions options;
    options.connectTimeout = std::chrono::seconds(2);
    options.idleTimeout = std::chrono::seconds(1);
    return options;
}

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return m_path; }
    std::string Write(const std::string& name, const std::string& bytes) const;
    // A sparse file of `size` zero bytes.
    std::string WriteSparse(const std::string& name, std::uint64_t size) const;

private:
    std::string m_path;
};

// A DICOM-looking file: 128 bytes of preamble, "DICM", then a few bytes.
std::string DicomLikeBytes();

struct SentForm {
    std::unique_ptr<FormPostResponse> response;
    std::string answer;
};

// One whole request through FormPostClient, as every caller makes it.
SentForm SendForm(CloudSession& session, const std::string& url,
                  const std::vector<FormField>& fields, bool multipart);
