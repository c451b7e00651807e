#pragma once

#include <chrono>
#include <cstddef>
#include <string>

// One client connection and what has arrived on it but not been parsed yet. Between requests it
// waits in the hub's poll set, costing no thread; a thread takes it only once a whole request
// head is here.
struct Connection {
    using Clock = std::chrono::steady_clock;
    enum class State { AwaitingHead, Draining };

    explicit Connection(int socket) : fd(socket) {}
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Reads what the socket holds now, without waiting, up to `cap` bytes in `pending`. False
    // when the client closed or the socket failed.
    bool ReadAvailable(std::size_t cap);
    // True when `pending` holds a request line and headers up to their empty line.
    bool HasWholeHead() const;
    // "ADDRESS:PORT" of the client, "[ADDRESS]:PORT" for IPv6; empty when unknown.
    std::string Peer() const;

    int fd;
    State state = State::AwaitingHead;
    std::string pending;
    Clock::time_point deadline;
    bool headStarted = false;   // the current request's first bytes have arrived
    Clock::time_point started;  // when they arrived
    std::size_t bytesIn = 0;    // of the current request, head and body
    std::size_t requests = 0;   // served on this connection so far
    bool closeAfter = false;    // its answer ends the connection
    std::size_t drained = 0;    // read and dropped since the answer that ended it
};

// The numeric address and port of a socket address.
void DescribeAddress(const void* sockaddrStorage, std::string& ip, int& port);
