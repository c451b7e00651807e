// The automatic or fixed number of files in flight: how --parallel's value and the stored mode
// are read, in-process; and the stored HTTP/2 switch beside them.
#include <gtest/gtest.h>

#include <string>

#include "support/LxRegistry.h"
#include "testkit/PrivateHome.h"
#include "upload/SettingNames.h"
#include "upload/StoredTransferSettings.h"
#include "upload/TransferSettings.h"

namespace {

TEST(TransferModeTest, BothFrontEndsAreAutomaticByDefault) {
    EXPECT_EQ(TransferSettings::ForWindow().mode, TransferMode::Auto);
    EXPECT_EQ(TransferSettings::ForTerminal().mode, TransferMode::Auto);
}

TEST(TransferModeTest, ParallelValues) {
    const std::string highest = std::to_string(TransferSettings::kMaxParallel);
    const std::string pastIt = std::to_string(TransferSettings::kMaxParallel + 1);
    const struct {
        const char* name;
        std::string text;
        bool taken;
        TransferMode mode;  // afterwards, from a fixed 7
        int parallel;
    } rows[] = {
        {"auto", "auto", true, TransferMode::Auto, 7},
        {"lowest", "1", true, TransferMode::Fixed, 1},
        {"highest", highest, true, TransferMode::Fixed, TransferSettings::kMaxParallel},
        {"leading zero", "04", true, TransferMode::Fixed, 4},
        {"zero", "0", false, TransferMode::Fixed, 7},
        {"past the limit", pastIt, false, TransferMode::Fixed, 7},
        {"too long to be a limit", "0000000000004", false, TransferMode::Fixed, 7},
        {"negative", "-4", false, TransferMode::Fixed, 7},
        {"empty", "", false, TransferMode::Fixed, 7},
        {"upper case", "AUTO", false, TransferMode::Fixed, 7},
        {"a word", "many", false, TransferMode::Fixed, 7},
        {"trailing text", "4x", false, TransferMode::Fixed, 7},
        {"spaces", " 4", false, TransferMode::Fixed, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TransferSettings settings = TransferSettings::ForTerminal();
        settings.parallel = 7;
        settings.mode = TransferMode::Fixed;
        EXPECT_EQ(settings.SetParallelFrom(row.text), row.taken);
        EXPECT_EQ(settings.mode, row.mode);
        EXPECT_EQ(settings.parallel, row.parallel);
    }
}

TEST(TransferModeTest, StoredModes) {
    const struct {
        const char* name;
        std::string stored;
        TransferMode mode;
    } rows[] = {
        {"auto", "auto", TransferMode::Auto},
        {"fixed", "fixed", TransferMode::Fixed},
        {"absent: settings from before the mode", "", TransferMode::Auto},
        {"unknown", "sometimes", TransferMode::Auto},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(TransferSettings::ModeFromName(row.stored), row.mode);
    }
    for (const TransferMode mode : {TransferMode::Auto, TransferMode::Fixed}) {
        EXPECT_EQ(TransferSettings::ModeFromName(TransferSettings::ModeName(mode)), mode);
    }
}

TEST(TransferModeTest, ClampingKeepsTheMode) {
    TransferSettings settings;
    settings.mode = TransferMode::Fixed;
    settings.parallel = 99;
    EXPECT_EQ(settings.Clamped().mode, TransferMode::Fixed);
    settings.mode = TransferMode::Auto;
    EXPECT_EQ(settings.Clamped().mode, TransferMode::Auto);
}

// What the window reads from settings that older versions, or this one, wrote; and that what it
// writes reads back the same.
TEST(TransferModeTest, WindowSettingsReadAndWritten) {
    const struct {
        const char* name;
        const char* mode;  // null: not stored
        int transfers;     // negative: not stored
        TransferMode expectedMode;
        int expectedParallel;
    } rows[] = {
        {"nothing stored", nullptr, -1, TransferMode::Auto, 1},
        {"an older version's number turns automatic and keeps it", nullptr, 6, TransferMode::Auto,
         6},
        {"fixed", "fixed", 6, TransferMode::Fixed, 6},
        {"automatic", "auto", 6, TransferMode::Auto, 6},
        {"a number past the limit", "fixed", 500, TransferMode::Fixed,
         TransferSettings::kMaxParallel},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateHome home;
        {
            CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
            if (row.mode != nullptr) {
                registry.WriteString(kValueTransferMode, row.mode);
            }
            if (row.transfers >= 0) {
                registry.WriteNumber(kValueParallel, static_cast<uint32_t>(row.transfers));
            }
        }
        const TransferSettings read = LoadTransferSettings(TransferSettings::ForWindow());
        EXPECT_EQ(read.mode, row.expectedMode);
        EXPECT_EQ(read.parallel, row.expectedParallel);
        EXPECT_EQ(read.tries, TransferSettings::ForWindow().tries);

        SaveTransferSettings(read);
        const TransferSettings again = LoadTransferSettings(TransferSettings::ForTerminal());
        EXPECT_EQ(again.mode, read.mode);
        EXPECT_EQ(again.parallel, read.parallel);
        EXPECT_EQ(again.tries, read.tries);
    }
}

// Settings written before the switch existed keep HTTP/2 on; what the window writes reads back.
TEST(TransferModeTest, StoredHttp2Switch) {
    const struct {
        const char* name;
        int stored;  // negative: not stored
        bool http2;
    } rows[] = {
        {"absent", -1, true},
        {"off", 0, false},
        {"on", 1, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PrivateHome home;
        if (row.stored >= 0) {
            CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, true);
            registry.WriteNumber(kValueHttp2, static_cast<uint32_t>(row.stored));
        }
        const TransferSettings read = LoadTransferSettings(TransferSettings::ForWindow());
        EXPECT_EQ(read.http2, row.http2);
        EXPECT_EQ(read.Clamped().http2, row.http2);

        SaveTransferSettings(read);
        CLxRegistry registry(LxRootKey::CurrentUser, kCirroliftSettingsKey, false);
        EXPECT_EQ(registry.ReadNumber(kValueHttp2, 99u), row.http2 ? 1u : 0u);
        EXPECT_EQ(LoadTransferSettings(TransferSettings::ForTerminal()).http2, row.http2);
    }
}

}  // namespace
