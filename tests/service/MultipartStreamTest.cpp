// The service's multipart parser on its own: the parts come out the same whatever pieces the
// body arrives in, and what is not a body it takes is refused.
#include "MultipartStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Stays above the other constants: those in this file are built from it, and they are initialised
// in the order in which they are written.
const std::string kBoundary = "----DORVE-00112233445566778899aabbccddeeff-";

// What the parser announced, as one text: "[name|filename|type]bytes" per part, then "$" when
// the body was complete, or "!" when it was refused.
std::string Parse(const std::string& body, size_t piece, const std::string& boundary = kBoundary) {
    std::string seen;
    // The data callback may run several times for one part. Appending hides where the pieces were
    // cut, so texts from different piece sizes can be compared.
    MultipartStream stream(
        boundary,
        [&](const std::string& name, const std::string& filename, const std::string& type) {
            seen += "[" + name + "|" + filename + "|" + type + "]";
            return true;
        },
        [&](const char* data, size_t size) {
            seen.append(data, size);
            return true;
        });
    // The piece size must be above zero, or the loop would not advance. An empty body feeds
    // nothing.
    for (size_t at = 0; at < body.size(); at += piece) {
        if (!stream.Feed(body.data() + at, std::min(piece, body.size() - at))) {
            return seen + "!";
        }
    }
    // A body that merely stops early gets neither mark, which tells it apart from one that was
    // refused.
    return seen + (stream.Complete() ? "$" : "");
}

// The head passed in ends its own lines, so the line break added after it makes the empty line
// that closes the head. The break after the value belongs to the next delimiter and is not part of
// the value.
std::string Part(const std::string& head, const std::string& value) {
    return "--" + kBoundary + "\r\n" + head + "\r\n" + value + "\r\n";
}

const std::string kClosing = "--" + kBoundary + "--\r\n";
const std::string kCodePart =
    Part("Content-Disposition: form-data; name=\"access_code\"\r\n", "Q1");
// File bytes that nearly hold the delimiter, more than once and at the end.
const std::string kTricky = "a\r\n--" + kBoundary.substr(0, 20) + "\r\n\r\n--" +
                            kBoundary.substr(0, kBoundary.size() - 1) + "\r";
// The value ends in a carriage return, so two of them stand before the line feed of the next
// delimiter, and the first must come out as file data. The %22 in the file name is expected back
// undecoded.
const std::string kFilePart = Part(
    "Content-Disposition: form-data; name=\"file\"; filename=\"IM%221%22\"\r\n"
    "Content-Type: application/dicom\r\n",
    kTricky);

TEST(MultipartStreamTest, PartsAreTheSameWhateverPiecesTheBodyArrivesIn) {
    const std::string body = kCodePart + kFilePart + kClosing;
    const std::string expected =
        "[access_code||]Q1[file|IM%221%22|application/dicom]" + kTricky + "$";
    // Two dashes and the 43 characters of the boundary make 45 bytes. The first piece of 45 is
    // thus exactly the opening delimiter, and one of 44 stops a byte short of it.
    for (const size_t piece : {size_t{1}, size_t{2}, size_t{3}, size_t{7}, size_t{44}, size_t{45},
                               size_t{64}, body.size()}) {
        EXPECT_EQ(Parse(body, piece), expected) << "pieces of " << piece;
    }
}

TEST(MultipartStreamTest, TakesWhatClientsSendAndRefusesTheRest) {
    const std::string closing = kClosing;
    struct Case {
        const char* label;
        std::string body;
        std::string seen;
    };
    // The cut at 60 bytes leaves the 47 of the delimiter line and 13 of the header, so no part is
    // announced yet. The long runs of z and h must be refused outright: a parser that kept waiting
    // for a delimiter or the end of a head would give no mark.
    const std::vector<Case> cases = {
        {"a preamble line", "ignored\r\n" + kCodePart + closing, "[access_code||]Q1$"},
        {"an empty preamble line", "\r\n" + kCodePart + closing, "[access_code||]Q1$"},
        {"two empty preamble lines", "\r\n\r\n" + kCodePart + closing, "[access_code||]Q1$"},
        {"a part without a head", "--" + kBoundary + "\r\n\r\nv\r\n" + closing, "[||]v$"},
        {"an empty value", Part("Content-Disposition: form-data; name=\"a\"\r\n", "") + closing,
         "[a||]$"},
        {"header names in any case, bare values",
         Part("CONTENT-DISPOSITION: form-data; NAME=a; filename=b.dcm\r\ncontent-type: x/y\r\n",
              "v") +
             closing,
         "[a|b.dcm|x/y]v$"},
        {"an epilogue", kCodePart + closing + "trailing words", "[access_code||]Q1$"},
        // What might still be the start of a delimiter is held back until the body goes on.
        {"no closing delimiter", kCodePart, "[access_code||]"},
        {"the stream ends inside a head", kCodePart.substr(0, 60), ""},
        {"junk after a delimiter", "--" + kBoundary + "xx\r\n", "!"},
        {"no delimiter at all", std::string(4096, 'z'), "!"},
        {"a head without its end", "--" + kBoundary + "\r\n" + std::string(9000, 'h'), "!"},
    };
    for (const Case& c : cases) {
        // Pieces of five bytes cut through heads and delimiters, while the next check hands over
        // the same body in one call.
        EXPECT_EQ(Parse(c.body, 5), c.seen) << c.label;
        EXPECT_EQ(Parse(c.body, c.body.size()), c.seen) << c.label;
    }
}

TEST(MultipartStreamTest, StopsWhenTheReceiverDoes) {
    int parts = 0;
    MultipartStream stream(
        kBoundary,
        [&](const std::string&, const std::string&, const std::string&) { return ++parts < 2; },
        [](const char*, size_t) { return true; });
    const std::string body = kCodePart + kFilePart + kClosing;
    EXPECT_FALSE(stream.Feed(body.data(), body.size()));
    // The stop is final: later bytes are refused too, and parts staying at 2 shows that the head
    // callback was not called again.
    EXPECT_FALSE(stream.Feed("more", 4));
    EXPECT_FALSE(stream.Complete());
    EXPECT_EQ(parts, 2);
}

TEST(MultipartStreamTest, BoundaryFromTheContentType) {
    // Seventy characters is the longest boundary taken; one more gives the empty string, as do a
    // missing and an unclosed one. Inside quotes, a semicolon is part of the value and does not
    // end it.
    const std::string seventy(70, 'b');
    const struct {
        std::string type;
        std::string boundary;
    } cases[] = {
        {"multipart/form-data; boundary=abc", "abc"},
        {"multipart/form-data; charset=utf-8; BOUNDARY=\"a b;c\"", "a b;c"},
        {"multipart/form-data;boundary=" + seventy, seventy},
        {"multipart/form-data; boundary=" + seventy + "b", ""},
        {"multipart/form-data", ""},
        {"multipart/form-data; boundary=\"unclosed", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MultipartBoundary(c.type), c.boundary) << c.type;
    }
}

}  // namespace
