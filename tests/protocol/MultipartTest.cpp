#include <gtest/gtest.h>

#include "protocol/Multipart.h"

namespace {

TEST(Multipart, BoundaryFromGuidBytes) {
    GuidBytes guid{};
    for (std::size_t i = 0; i < guid.size(); ++i) {
        guid[i] = static_cast<std::uint8_t>(i * 17);  // 00 11 22 ... ff
    }
    EXPECT_EQ(FormatBoundary(guid), "----DORVE-00112233445566778899aabbccddeeff-");
    EXPECT_EQ(MultipartContentType(kFallbackBoundary),
              "multipart/form-data; boundary=----YXDKP-PK9Q647T4BCO576xG3W5424Q29Z7J862-");
}

TEST(Multipart, TextAndFilePartsMakeTheExactBody) {
    const std::string b = "----DORVE-0123456789abcdef0123456789abcdef-";
    const std::string path = "C:\\scans\\im 1.dcm";
    const std::string head1 = TextPartHead(b, "access_code");
    const std::string head2 = FilePartHead(b, "file", path, "application/dicom");
    const std::string body =
        head1 + "Q123" + kPartEnd + head2 + "DICM" + kPartEnd + MultipartClosing(b);
    EXPECT_EQ(body, "--" + b +
                        "\r\n"
                        "Content-Disposition: form-data; name=\"access_code\"\r\n"
                        "\r\n"
                        "Q123\r\n"
                        "--" +
                        b +
                        "\r\n"
                        "Content-Disposition: form-data; name=\"file\"; "
                        "filename=\"C:\\scans\\im 1.dcm\"\r\n"
                        "Content-Type: application/dicom\r\n"
                        "\r\n"
                        "DICM\r\n"
                        "--" +
                        b + "--\r\n");
    EXPECT_EQ(MultipartBodyLength({{head1, 4}, {head2, 4}}, b), body.size());
    EXPECT_EQ(MultipartBodyLength({}, b), MultipartClosing(b).size());
}

TEST(Multipart, QuoteAndLineBreaksInNamesCannotInjectHeaders) {
    const std::string hostile = "a\".dcm\r\nContent-Type: text/html\r\n\r\nx";
    const std::string head = FilePartHead("B", "fi\"le", hostile, "application/octet-stream");
    EXPECT_EQ(head,
              "--B\r\nContent-Disposition: form-data; name=\"fi%22le\"; "
              "filename=\"a%22.dcm%0D%0AContent-Type: text/html%0D%0A%0D%0Ax\"\r\n"
              "Content-Type: application/octet-stream\r\n\r\n");
    EXPECT_EQ(UnescapeMultipartName(EscapeMultipartName(hostile)), hostile);
}

TEST(Multipart, EveryOtherByteGoesRaw) {
    std::string raw;
    for (int i = 1; i < 256; ++i) {
        if (i != '"' && i != '\r' && i != '\n') {
            raw += static_cast<char>(i);
        }
    }
    raw += '\0';
    EXPECT_EQ(EscapeMultipartName(raw), raw);
    EXPECT_EQ(UnescapeMultipartName("50%25 %0d%0a %2 %"), "50%25 \r\n %2 %");
}

}  // namespace
