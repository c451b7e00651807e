#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The multipart/form-data layout of an upload. A body is, for each field in sending order
// (SortedFields), its head, its value's bytes and kPartEnd; then the closing delimiter:
//
//   --B CRLF Content-Disposition: form-data; name="N" CRLF CRLF value CRLF
//   --B CRLF Content-Disposition: form-data; name="N"; filename="P" CRLF
//            Content-Type: T CRLF CRLF file bytes CRLF
//   --B-- CRLF

// A boundary is "----DORVE-", the 32 lower-case hex digits of a fresh GUID's 16 bytes in order,
// and "-"; when no GUID can be made, this fixed one stands in.
constexpr char kFallbackBoundary[] = "----YXDKP-PK9Q647T4BCO576xG3W5424Q29Z7J862-";
using GuidBytes = std::array<std::uint8_t, 16>;
std::string FormatBoundary(const GuidBytes& guid);

// "multipart/form-data; boundary=" followed by the boundary.
std::string MultipartContentType(const std::string& boundary);

// A file part's type when content sniffing of its first kSniffBytes bytes finds none.
constexpr char kDefaultFileContentType[] = "application/octet-stream";
constexpr std::size_t kSniffBytes = 256;

// Field names and filenames go raw, except that a double quote, CR and LF are written as %22,
// %0D and %0A: a name can then neither close its quotes nor start a header line of its own.
// Unescaping turns exactly those three sequences (hex in either case) back; a name that held
// "%22" literally comes back as a quote, which cannot be told apart.
std::string EscapeMultipartName(const std::string& name);
std::string UnescapeMultipartName(const std::string& name);

std::string TextPartHead(const std::string& boundary, const std::string& name);
std::string FilePartHead(const std::string& boundary, const std::string& name,
                         const std::string& path, const std::string& contentType);
constexpr char kPartEnd[] = "\r\n";
std::string MultipartClosing(const std::string& boundary);

// One part as it will be sent: its head and the length of its value.
struct MultipartPartSize {
    std::string head;
    std::uint64_t valueSize = 0;
};

// The exact Content-Length of a body made of these parts and the closing delimiter.
std::uint64_t MultipartBodyLength(const std::vector<MultipartPartSize>& parts,
                                  const std::string& boundary);
