/*
 * Holds transfer settings within their limits and translates them from and to text. Setters pull a
 * number into range, while SetParallelFrom refuses one outside it.
 */
#include "upload/TransferSettings.h"

#include <algorithm>

namespace {

constexpr const char* kAuto = "auto";
constexpr const char* kFixed = "fixed";

}  // namespace

TransferSettings TransferSettings::ForWindow() {
    // The values go by position: parallel, tries, giveUpAfter, mode. Reordering the fields would
    // silently swap numbers; http2 keeps its default.
    return TransferSettings{1, 3, 5, TransferMode::Auto};
}

TransferSettings TransferSettings::ForTerminal() {
    return TransferSettings{4, 3, 5, TransferMode::Auto};
}

const char* TransferSettings::ModeName(TransferMode mode) {
    return mode == TransferMode::Fixed ? kFixed : kAuto;
}

TransferMode TransferSettings::ModeFromName(const std::string& name) {
    return name == kFixed ? TransferMode::Fixed : TransferMode::Auto;
}

void TransferSettings::SetRetries(int retries) {
    // Retries exclude the first try: 2 gives 3 tries, 20 is held to 9 and gives 10, and -1 gives
    // 1.
    tries = std::clamp(retries, kMinRetries, kMaxRetries) + 1;
}

void TransferSettings::SetParallel(int count) {
    parallel = std::clamp(count, kMinParallel, kMaxParallel);
}

bool TransferSettings::SetParallelFrom(const std::string& text) {
    // `parallel` is left alone, so the fixed number survives a switch to automatic.
    if (text == kAuto) {
        mode = TransferMode::Auto;
        return true;
    }
    // At most three digits, so that no value overflows on its way to the range check.
    if (text.empty() || text.size() > 3 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    const int count = std::stoi(text);
    // "016" is read as 16, while "0" and "999" pass the digit check and fail here, before any
    // member is changed.
    if (count < kMinParallel || count > kMaxParallel) {
        return false;
    }
    parallel = count;
    mode = TransferMode::Fixed;
    return true;
}

TransferSettings TransferSettings::Clamped() const {
    TransferSettings clamped;
    clamped.mode = mode;
    clamped.http2 = http2;
    clamped.parallel = std::clamp(parallel, kMinParallel, kMaxParallel);
    clamped.tries = std::clamp(tries, kMinTries, kMaxTries);
    // There is no upper limit, and a negative count becomes 0, which means never give up.
    clamped.giveUpAfter = std::max(giveUpAfter, 0);
    return clamped;
}
