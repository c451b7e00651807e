#include "CloudTestSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

TempDir::TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "cirrolift-cloud-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("no temporary folder");
    }
    m_path = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = m_path + "/" + name;
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path;
}

std::string TempDir::WriteSparse(const std::string& name, std::uint64_t size) const {
    const std::string path = Write(name, "");
    std::filesystem::resize_file(path, size);
    return path;
}

std::string DicomLikeBytes() {
    std::string bytes(128, '\0');
    bytes += "DICM";
    bytes += std::string("\x02\x00\x00\x00UL\x04\x00\xc8\x00\x00\x00", 12);
    return bytes;
}

SentForm SendForm(CloudSession& session, const std::string& url,
                  const std::vector<FormField>& fields, bool multipart) {
    FormPostClient client(session);
    client.SetSessionOptions();
    for (const FormField& f : fields) {
        client.AddParam(f.name, f.value, f.kind);
    }
    if (multipart) {
        client.BeginUploadContext(url, CLOUD_REQUEST_FLAGS);
    } else {
        client.BeginPostContext(url, CLOUD_REQUEST_FLAGS);
    }
    SentForm sent;
    const std::size_t piece = multipart ? kUploadPieceSize : kFormPieceSize;
    while (!(sent.response = client.ProceedContext(piece))) {
    }
    sent.answer = sent.response->ReadAnswerText();
    return sent;
}
