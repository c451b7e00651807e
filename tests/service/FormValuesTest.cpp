// The service's reading of url-encoded bodies, in-process.
#include <gtest/gtest.h>

#include "FormValues.h"

namespace {

TEST(FormValuesTest, FieldsAreDecodedAndTheFirstOfANameCounts) {
    // %69 is the letter i and a plus stands for a blank, so this body needs both decodings. The
    // later user=bob must not replace alice.
    const auto values = FormValues::Parse("user=al%69ce&note=two+words&user=bob&empty=");
    ASSERT_TRUE(values.has_value());
    EXPECT_EQ(values->Get("user"), std::optional<std::string>("alice"));
    EXPECT_EQ(values->Get("note"), std::optional<std::string>("two words"));
    EXPECT_EQ(values->Get("empty"), std::optional<std::string>(""));
    EXPECT_EQ(values->Get("missing"), std::nullopt);
    EXPECT_EQ(values->GetOr("missing", "fallback"), "fallback");
    // An empty value still counts as present, so the fallback is for absent names.
    EXPECT_EQ(values->GetOr("empty", "fallback"), "");
}

TEST(FormValuesTest, AnEmptyBodyHasNoFieldsAndABrokenOneIsRefused) {
    const auto empty = FormValues::Parse("");
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->Get("a"), std::nullopt);
    // A percent sign needs two hex digits after it, in a name as well as in a value.
    for (const char* body : {"a=%", "a=%4", "a=%zz", "%G1=x"}) {
        EXPECT_FALSE(FormValues::Parse(body).has_value()) << body;
    }
}

}  // namespace
