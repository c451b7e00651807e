#pragma once

#include <string>

// Whether the number of files in flight is the person's (`parallel`) or found by the engine while
// the files go (upload/ConcurrencyControl.h), from a few up to kMaxParallel. An automatic run
// starts at the same few in both front ends, whatever `parallel` holds.
enum class TransferMode { Auto, Fixed };

// How a run moves its files: the values the person sets (the window's settings, the command
// line's options), each front end's defaults, and the limits both accept. The person sets
// "retries" (further tries after the first); the worker counts tries in all, and this is the one
// place that turns one into the other.
struct TransferSettings {
    static constexpr int kMinParallel = 1;
    static constexpr int kMaxParallel = 64;
    static constexpr int kMinTries = 1;
    static constexpr int kMaxTries = 10;
    static constexpr int kMinRetries = kMinTries - 1;
    static constexpr int kMaxRetries = kMaxTries - 1;

    int parallel = 1;     // files in flight
    int tries = 3;        // requests per request in all (retries + 1)
    int giveUpAfter = 5;  // files in a row failing at the transport level before giving up; 0 never
    // Automatic by default in both front ends; `parallel` stays the fixed number for when the
    // person picks one, and is what older versions read.
    TransferMode mode = TransferMode::Auto;
    // Over https, HTTP/2 where the service offers it (cloud/CloudSession.h); off, every request
    // goes in HTTP/1.1 (the window's "Use HTTP/2" box, the command line's --http1.1). Each front
    // end puts it on its session (UseHttp2), since a login's requests go before any run.
    bool http2 = true;

    // Both with HTTP/2 where the service offers it.
    static TransferSettings ForWindow();    // automatic (fixed: 1 transfer), 3 tries, 5
    static TransferSettings ForTerminal();  // automatic (fixed: 4 transfers), 3 tries, 5

    // The spelling of a mode where the settings keep it ("auto", "fixed"), and back: a value that
    // is absent (empty) or unknown reads as automatic, so that settings written before the mode
    // existed, which hold only the number, turn automatic and keep their number as the fixed one.
    static const char* ModeName(TransferMode mode);
    static TransferMode ModeFromName(const std::string& name);

    int Retries() const { return tries - 1; }
    // Sets the tries from a count of retries, held within the limits.
    void SetRetries(int retries);
    // Sets the files in flight, held within the limits.
    void SetParallel(int count);
    // Takes a value of --parallel: "auto", or a whole number within the limits, which makes the
    // mode fixed. False, and nothing changed, for anything else.
    bool SetParallelFrom(const std::string& text);
    // These settings with every value held within its limits (a negative give-up count: never).
    TransferSettings Clamped() const;
};
