#pragma once

// How a run moves its files: the values the person sets (the window's settings, the command
// line's options), each front end's defaults, and the limits both accept. The person sets
// "retries" (further tries after the first); the worker counts tries in all, and this is the one
// place that turns one into the other.
struct TransferSettings {
    static constexpr int kMinParallel = 1;
    static constexpr int kMaxParallel = 16;
    static constexpr int kMinTries = 1;
    static constexpr int kMaxTries = 10;
    static constexpr int kMinRetries = kMinTries - 1;
    static constexpr int kMaxRetries = kMaxTries - 1;

    int parallel = 1;     // files in flight
    int tries = 3;        // requests per request in all (retries + 1)
    int giveUpAfter = 5;  // files in a row failing at the transport level before giving up; 0 never

    static TransferSettings ForWindow();    // 1 transfer, 3 tries, 5
    static TransferSettings ForTerminal();  // 4 transfers, 3 tries, 5

    int Retries() const { return tries - 1; }
    // Sets the tries from a count of retries, held within the limits.
    void SetRetries(int retries);
    // Sets the files in flight, held within the limits.
    void SetParallel(int count);
    // These settings with every value held within its limits (a negative give-up count: never).
    TransferSettings Clamped() const;
};
