#include "testkit/TestCertificates.h"

#include <vector>

#include "testkit/ChildProcess.h"

namespace {

// P-256 keys: quick to make, and every TLS stack takes them.
const std::vector<std::string> kNewKey = {"-newkey", "ec", "-pkeyopt",
                                          "ec_paramgen_curve:prime256v1", "-nodes"};

}  // namespace

bool TestCertificates::Run(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    const ProgramRun run = RunProgram(argv);
    if (run.exitCode != 0) {
        m_error = "openssl " + args.front() + " failed: " + run.err;
        return false;
    }
    return true;
}

TestCertificates::TestCertificates() {
    m_folder.WriteFile("server.ext",
                       "subjectAltName = DNS:localhost, IP:127.0.0.1\n"
                       "basicConstraints = critical, CA:FALSE\n"
                       "keyUsage = critical, digitalSignature, keyEncipherment\n"
                       "extendedKeyUsage = serverAuth\n");
    std::vector<std::string> ca = {"req",     "-x509",
                                   "-days",   "2",
                                   "-subj",   "/CN=Cirrolift test CA",
                                   "-keyout", m_folder.Path("ca.key"),
                                   "-out",    CaFile(),
                                   "-addext", "basicConstraints=critical,CA:TRUE",
                                   "-addext", "keyUsage=critical,keyCertSign,cRLSign"};
    ca.insert(ca.begin() + 1, kNewKey.begin(), kNewKey.end());
    std::vector<std::string> request = {
        "req", "-subj", "/CN=localhost", "-keyout", KeyFile(), "-out", m_folder.Path("server.csr")};
    request.insert(request.begin() + 1, kNewKey.begin(), kNewKey.end());
    Run(ca) && Run(request) &&
        Run({"x509", "-req", "-days", "2", "-in", m_folder.Path("server.csr"), "-CA", CaFile(),
             "-CAkey", m_folder.Path("ca.key"), "-CAcreateserial", "-out", CertFile(), "-extfile",
             m_folder.Path("server.ext")});
}
