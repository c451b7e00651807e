#pragma once

// A throwaway certificate authority and a server certificate it signed for "localhost" and
// 127.0.0.1, made with the openssl tool in a temporary folder, for a service that serves https
// in a test and a client that trusts only that authority.
//
//   TestCertificates certs;
//   ASSERT_TRUE(certs.Made()) << certs.Error();
//   ... "--tls-cert", certs.CertFile(), "--tls-key", certs.KeyFile() ... --ca-file certs.CaFile()

#include <string>
#include <vector>

#include "testkit/TempFolder.h"

class TestCertificates {
public:
    TestCertificates();

    bool Made() const { return m_error.empty(); }
    const std::string& Error() const { return m_error; }

    std::string CaFile() const { return m_folder.Path("ca.pem"); }
    std::string CertFile() const { return m_folder.Path("server.pem"); }
    std::string KeyFile() const { return m_folder.Path("server.key"); }

private:
    bool Run(const std::vector<std::string>& args);

    TempFolder m_folder;
    std::string m_error;
};
