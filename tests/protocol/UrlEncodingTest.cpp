#include <gtest/gtest.h>

#include "protocol/UrlEncoding.h"

namespace {

TEST(UrlEncode, EveryByteFollowsTheRule) {
    for (int i = 0; i < 256; ++i) {
        const char byte = static_cast<char>(i);
        const std::string encoded = UrlEncode(std::string(1, byte));
        const bool alnum =
            (i >= '0' && i <= '9') || (i >= 'a' && i <= 'z') || (i >= 'A' && i <= 'Z');
        if (alnum) {
            EXPECT_EQ(encoded, std::string(1, byte));
        } else if (i == ' ') {
            EXPECT_EQ(encoded, "+");
        } else {
            char expected[4];
            std::snprintf(expected, sizeof expected, "%%%02X", i);
            EXPECT_EQ(encoded, expected) << "byte " << i;
        }
    }
}

TEST(UrlEncode, TypicalTexts) {
    EXPECT_EQ(UrlEncode("a b-c_d.e~f*"), "a+b%2Dc%5Fd%2Ee%7Ef%2A");
    EXPECT_EQ(UrlEncode("p&ss=w+rd%"), "p%26ss%3Dw%2Brd%25");
    EXPECT_EQ(UrlEncode("\xC3\xA9"), "%C3%A9");  // UTF-8 bytes one by one
    EXPECT_EQ(UrlEncode(""), "");
}

TEST(EncodeFormBody, SortsByFoldedNameKeepingEqualNamesInOrder) {
    const std::vector<FormField> fields = {
        {"UN", "alice", PARAM_TEXT}, {"PS", "s3cret pw", PARAM_TEXT},
        {"b", "2", PARAM_TEXT},      {"a", "1", PARAM_TEXT},
        {"B", "3", PARAM_TEXT},      {"numbersOnly", "1", PARAM_TEXT},
        {"prefix", "Q", PARAM_TEXT}, {"A", "0", PARAM_TEXT},
    };
    EXPECT_EQ(EncodeFormBody(fields),
              "a=1&A=0&b=2&B=3&numbersOnly=1&prefix=Q&PS=s3cret+pw&UN=alice");
}

TEST(EncodeFormBody, AddFileRegistrationOrder) {
    const std::vector<FormField> fields = {
        {"access_code", "Q123456789012", PARAM_TEXT},
        {"file", "x.dcm", PARAM_TEXT},
        {"nExpire", "0", PARAM_TEXT},
        {"patient_id", "", PARAM_TEXT},
        {"series_no", "", PARAM_TEXT},
        {"series_uid", "", PARAM_TEXT},
        {"study_uid", "", PARAM_TEXT},
    };
    EXPECT_EQ(EncodeFormBody(fields),
              "access%5Fcode=Q123456789012&file=x%2Edcm&nExpire=0&patient%5Fid=&series%5Fno=&"
              "series%5Fuid=&study%5Fuid=");
}

TEST(EncodeFormBody, NoFieldsGiveAnEmptyBody) {
    EXPECT_EQ(EncodeFormBody({}), "");
}

TEST(DecodeFormBody, RoundTripsEveryByte) {
    std::string all;
    for (int i = 0; i < 256; ++i) {
        all += static_cast<char>(i);
    }
    const std::vector<FormField> fields = {{"name " + all, all, PARAM_TEXT}, {"e", "", PARAM_TEXT}};
    const auto pairs = DecodeFormBody(EncodeFormBody(fields));
    ASSERT_TRUE(pairs.has_value());
    ASSERT_EQ(pairs->size(), 2u);
    EXPECT_EQ((*pairs)[0].first, "e");
    EXPECT_EQ((*pairs)[0].second, "");
    EXPECT_EQ((*pairs)[1].first, "name " + all);
    EXPECT_EQ((*pairs)[1].second, all);
}

TEST(DecodeFormBody, LenientShapesAndRefusedEncodings) {
    const auto pairs = DecodeFormBody("a=1&&flag&b=x%2fy=z&");
    ASSERT_TRUE(pairs.has_value());
    const DecodedPairs expected = {{"a", "1"}, {"flag", ""}, {"b", "x/y=z"}};
    EXPECT_EQ(*pairs, expected);
    EXPECT_TRUE(DecodeFormBody("")->empty());

    for (const char* bad : {"a=%", "a=%4", "a=%zz", "%G0=1", "a=1&b=%2"}) {
        EXPECT_FALSE(DecodeFormBody(bad).has_value()) << bad;
    }
}

}  // namespace
