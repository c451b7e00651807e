#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

class RequestObserver;

// The limits and trust settings every request of a session uses.
struct CloudSessionOptions {
    // A connection attempt (name lookup, TCP and TLS handshake) gives up after this long.
    std::chrono::milliseconds connectTimeout{std::chrono::seconds(30)};
    // A transfer that moves no byte in either direction for this long is abandoned. This is an
    // idle limit, never a limit on the whole request, so a large file on a slow line still goes.
    std::chrono::seconds idleTimeout{std::chrono::seconds(60)};
    // A small form post (address, access code, login, registration) ends after this long in
    // all, so that a service trickling its answer cannot hold one for ever. File uploads have
    // no such limit: a large file on a slow line still goes while bytes move.
    std::chrono::milliseconds formTimeout{std::chrono::seconds(60)};
    // PEM file of the certificate authorities to trust; empty means the system's store.
    std::string caFile;
    // Over https, HTTP/2 when the service offers it: the requests of every thread then go as
    // concurrent streams over one connection, on the session's request loop. Off, over plain
    // http, or where the service answers in HTTP/1.1 only, each thread keeps its own kept-alive
    // HTTP/1.1 connections.
    bool http2 = true;
    // Every request on the request loop, plain http included: all threads then share one pool
    // of connections instead of each keeping its own.
    bool everyRequestOnLoop = false;
};

// What the requests of one program share, as the platform HTTP layer does for a process: the
// cookies the service sets, the name lookups, and idle keep-alive connections that the next
// client (on this or a later request) picks up again. A connection is never used by two threads
// at once; each request borrows one connection cache and gives it back when it ends.
//
// The command line uses DefaultCloudSession(); the window is handed the session of its owner.
// Tests make their own so that no cookie or connection leaks from one test into the next. A
// session must outlive every client that uses it.
class CloudSession {
public:
    explicit CloudSession(CloudSessionOptions options = {});
    ~CloudSession();
    CloudSession(const CloudSession&) = delete;
    CloudSession& operator=(const CloudSession&) = delete;

    CloudSessionOptions Options() const;
    void SetOptions(const CloudSessionOptions& options);

    // Closes the keep-alive connections that no request is using; the next request opens a new
    // one. Whoever stops a server calls this first: the server's threads otherwise wait for
    // those connections to reach their idle limit before they end.
    void CloseIdleConnections();

    // Tells `observer` of every request of the session from now on (null: nobody). It must
    // outlive the requests made while it is set.
    void SetRequestObserver(RequestObserver* observer);
    RequestObserver* Observer() const;

    class Impl;
    Impl& GetImpl() { return *m_impl; }

private:
    std::unique_ptr<Impl> m_impl;
};

// While it lives, a request of this thread that was answered keeps its connection cache for this
// thread's next request, instead of handing it to whichever comes: a file's registration then goes
// over the very connection its upload just went over, one the service has accepted. (A service
// that limits the connections of one address may take a new one and drop it once the request has
// gone, and a registration dropped so cannot be told from one that arrived.) A request that got
// no answer hands its cache back as usual. At most one per thread at a time; the kept cache goes
// back to the idle ones at the end.
class PinnedConnection {
public:
    explicit PinnedConnection(CloudSession& session);
    ~PinnedConnection();
    PinnedConnection(const PinnedConnection&) = delete;
    PinnedConnection& operator=(const PinnedConnection&) = delete;

private:
    CloudSession& m_session;
};

// The process-wide session, made on first use.
CloudSession& DefaultCloudSession();

// The certificate authorities a command-line client trusts: the file it was given, else the
// file the usual CURL_CA_BUNDLE or SSL_CERT_FILE environment names, else empty (the system's
// store). A private service's own CA is trusted this way without touching the system.
std::string ChooseCaFile(const std::string& given);
// Sets the session's CA file (empty: the system's store), keeping its other options.
void TrustCaFile(CloudSession& session, const std::string& caFile);
// Sets whether the session's https requests use HTTP/2 where the service offers it, keeping its
// other options. A request reads it as it starts: a front end sets it before its first request,
// and the window changes it only between runs, so that a run goes one way throughout.
void UseHttp2(CloudSession& session, bool http2);
// How many of the session's HTTP/2 connections the service has ended gracefully (past its
// requests per connection) so far: the streams of such a moment wait for a new connection.
std::uint64_t GracefulConnectionEnds(CloudSession& session);
