#pragma once

// nginx in front of a service on 127.0.0.1 for a test: https on a port of its own with the test
// kit's throwaway certificates, HTTP/2 offered in the TLS handshake, requests passed to the
// service over HTTP/1.1, and each request logged with the protocol it came in and the number of
// the connection it came on. Its files live in a temporary folder; it stops when the object goes.
//
//   TestCertificates certs;
//   const int port = NginxFront::FreePort();
//   ServiceProcess service({}, {"--real-address", NginxFront::UrlAt(port)});
//   NginxFront front(port, service.Port(), certs);
//   ASSERT_TRUE(front.Running()) << front.Error();
//   ... cirrolift-upload --service-url front.BaseUrl() --ca-file certs.CaFile() ...
//   for (const NginxFront::Logged& r : front.Requests()) { r.protocol, r.connection, r.path }

#include <memory>
#include <string>
#include <vector>

#include "testkit/ChildProcess.h"
#include "testkit/TempFolder.h"
#include "testkit/TestCertificates.h"

class NginxFront {
public:
    // After `requestsPerConnection` requests nginx ends a connection; over HTTP/2 it then refuses
    // the streams above its last one unprocessed.
    NginxFront(int port, int servicePort, const TestCertificates& certs,
               int requestsPerConnection = 1000);
    ~NginxFront();
    NginxFront(const NginxFront&) = delete;
    NginxFront& operator=(const NginxFront&) = delete;

    bool Running() const { return m_process != nullptr && m_error.empty(); }
    const std::string& Error() const { return m_error; }
    int Port() const { return m_port; }
    std::string BaseUrl() const { return UrlAt(m_port); }
    // "https://127.0.0.1:PORT", an address the certificate was made for.
    static std::string UrlAt(int port);
    // A port free for now on 127.0.0.1, to be known before nginx starts (for the service's real
    // address); 0 when none could be had.
    static int FreePort();

    struct Logged {
        std::string protocol;  // "HTTP/2.0", "HTTP/1.1"
        long connection = 0;   // nginx's serial number of the connection
        std::string path;      // the request's path without its query
        int status = 0;
    };
    // The requests answered so far, in the order nginx logged them.
    std::vector<Logged> Requests() const;

private:
    void WriteConfig(int servicePort, const TestCertificates& certs,
                     int requestsPerConnection) const;
    bool WaitUntilListening() const;

    TempFolder m_prefix;
    int m_port = 0;
    std::unique_ptr<ChildProcess> m_process;
    std::string m_error;
};
