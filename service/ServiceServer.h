#pragma once

#include <httplib.h>

#include "ConnectionHub.h"

// httplib's server with the service's own connection handling: connections wait in a
// ConnectionHub instead of each holding a thread, an answer that ends a connection ends it
// gracefully, and each answered request gets one line in the log on standard error.
class ServiceServer : public httplib::Server {
public:
    explicit ServiceServer(bool log, ConnectionHub::Limits limits = {});
    ~ServiceServer() override;

    // httplib listens with a backlog of 5: a burst of clients overflows it, and each one
    // dropped waits a second before its next try. Call after binding.
    void WidenBacklog();

private:
    // Called by httplib for each accepted socket, on its accepting thread.
    bool process_and_close_socket(socket_t sock) override;
    bool ServeOne(Connection& conn);
    void Log(const httplib::Request& req, const httplib::Response& res);

    bool m_log;
    ConnectionHub m_hub;
};
