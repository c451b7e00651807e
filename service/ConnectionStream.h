#pragma once

#include <httplib.h>

#include <chrono>

#include "Connection.h"

// httplib's view of a connection while one request is served: reads take what the hub already
// received first, and every wait on the socket is bounded, so a client that stops sending or
// reading mid-request frees its thread after the time-out.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(Connection& conn, std::chrono::milliseconds timeout)
        : m_conn(conn), m_timeout(timeout) {}

    bool is_readable() const override;
    bool is_writable() const override;
    ssize_t read(char* ptr, size_t size) override;
    ssize_t write(const char* ptr, size_t size) override;
    void get_remote_ip_and_port(std::string& ip, int& port) const override;
    void get_local_ip_and_port(std::string& ip, int& port) const override;
    socket_t socket() const override { return m_conn.fd; }

private:
    bool Wait(short events) const;

    Connection& m_conn;
    std::chrono::milliseconds m_timeout;
};
