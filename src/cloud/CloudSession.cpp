#include "cloud/CloudSession.h"

#include <cstdlib>

#include "cloud/CloudSessionImpl.h"
#include "cloud/FormPostError.h"

namespace {

// More idle handles than this are closed: each keeps its connections open at the server. As
// many as the most simultaneous transfers a run may make (64), so each keeps its connection.
constexpr std::size_t kMaxIdleHandles = 64;

void InitCurlOnce() {
    // curl_global_init is not thread-safe; a function-local static is initialised exactly once.
    static const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
    if (result != CURLE_OK) {
        throw FormPostError(std::string("HTTP library start failed: ") +
                            curl_easy_strerror(result));
    }
}

}  // namespace

bool AppendHeader(CurlSlist& list, const char* header) {
    curl_slist* grown = curl_slist_append(list.get(), header);
    if (grown == nullptr) {
        return false;
    }
    list.release();
    list.reset(grown);
    return true;
}

bool ResetHandle(CURL* handle) {
    // curl_easy_reset forgets the list of cookie files without freeing it; emptying it first
    // keeps a reused handle from leaking one entry per request. The shared cookies stay.
    if (curl_easy_setopt(handle, CURLOPT_COOKIEFILE, static_cast<char*>(nullptr)) != CURLE_OK) {
        return false;
    }
    curl_easy_reset(handle);
    return true;
}

void ThrowOptionRefused(CURLcode result) {
    throw FormPostError(std::string("HTTP option refused: ") + curl_easy_strerror(result));
}

CloudSession::Impl::Impl(CloudSessionOptions options) : m_options(std::move(options)) {
    InitCurlOnce();
    m_share.reset(curl_share_init());
    if (!m_share) {
        throw FormPostError("HTTP session could not be made");
    }
    CURLSH* share = m_share.get();
    // Without its locks the share would be used from several threads unprotected.
    const bool shared =
        curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Impl::Lock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Impl::Unlock) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_USERDATA, this) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS) == CURLSHE_OK &&
        curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) == CURLSHE_OK;
    if (!shared) {
        throw FormPostError("HTTP session could not be made");
    }
}

CloudSession::Impl::~Impl() {
    // Every easy handle must leave the share before the share goes.
    std::lock_guard<std::mutex> guard(m_idleLock);
    m_idle.clear();
    m_pinned.clear();
}

void CloudSession::Impl::Lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
    static_cast<Impl*>(self)->m_shareLocks[data].lock();
}

void CloudSession::Impl::Unlock(CURL*, curl_lock_data data, void* self) {
    static_cast<Impl*>(self)->m_shareLocks[data].unlock();
}

CloudSessionOptions CloudSession::Impl::Options() const {
    std::lock_guard<std::mutex> guard(m_optionsLock);
    return m_options;
}

void CloudSession::Impl::SetOptions(const CloudSessionOptions& options) {
    std::lock_guard<std::mutex> guard(m_optionsLock);
    m_options = options;
}

CurlEasy CloudSession::Impl::Acquire() {
    CurlEasy handle;
    {
        std::lock_guard<std::mutex> guard(m_idleLock);
        const auto pinned = m_pinned.find(std::this_thread::get_id());
        if (pinned != m_pinned.end() && pinned->second) {
            handle = std::move(pinned->second);
        } else if (!m_idle.empty()) {
            handle = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    // Options go, live connections and the shared data stay; a handle that cannot be emptied
    // is closed and a new one made.
    if (handle && ResetHandle(handle.get())) {
        return handle;
    }
    handle.reset(curl_easy_init());
    if (!handle) {
        throw FormPostError("HTTP request could not be made");
    }
    return handle;
}

void CloudSession::Impl::Release(CurlEasy handle) {
    if (!handle) {
        return;
    }
    // Drop the pointers into the finished request before the handle waits in the stack.
    if (!ResetHandle(handle.get())) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_idleLock);
    const auto pinned = m_pinned.find(std::this_thread::get_id());
    if (pinned != m_pinned.end()) {
        if (pinned->second) {
            KeepIdle(std::move(pinned->second));
        }
        pinned->second = std::move(handle);
        return;
    }
    KeepIdle(std::move(handle));
}

void CloudSession::Impl::KeepIdle(CurlEasy handle) {
    if (m_idle.size() < kMaxIdleHandles) {
        m_idle.push_back(std::move(handle));
    }
}

void CloudSession::Impl::Pin() {
    std::lock_guard<std::mutex> guard(m_idleLock);
    m_pinned.emplace(std::this_thread::get_id(), CurlEasy());
}

void CloudSession::Impl::Unpin() {
    std::lock_guard<std::mutex> guard(m_idleLock);
    const auto pinned = m_pinned.find(std::this_thread::get_id());
    if (pinned == m_pinned.end()) {
        return;
    }
    if (pinned->second) {
        KeepIdle(std::move(pinned->second));
    }
    m_pinned.erase(pinned);
}

void CloudSession::Impl::CloseIdle() {
    std::vector<CurlEasy> closing;
    {
        std::lock_guard<std::mutex> guard(m_idleLock);
        closing.swap(m_idle);
    }
    m_loop.CloseIdle();
    // The handles' cleanup closes their connections, outside the lock: a goodbye to a server may
    // take a moment, and a request on another thread need not wait for it.
}

bool CloudSession::Impl::SpeaksOnlyHttp11(const std::string& origin) const {
    std::lock_guard<std::mutex> guard(m_originsLock);
    return m_http11Origins.count(origin) != 0;
}

void CloudSession::Impl::NoteSpeaksOnlyHttp11(const std::string& origin) {
    std::lock_guard<std::mutex> guard(m_originsLock);
    m_http11Origins.insert(origin);
}

CloudSession::CloudSession(CloudSessionOptions options)
    : m_impl(std::make_unique<Impl>(std::move(options))) {}

CloudSession::~CloudSession() = default;

CloudSessionOptions CloudSession::Options() const {
    return m_impl->Options();
}

void CloudSession::SetOptions(const CloudSessionOptions& options) {
    m_impl->SetOptions(options);
}

void CloudSession::SetRequestObserver(RequestObserver* observer) {
    m_impl->observer.store(observer);
}

RequestObserver* CloudSession::Observer() const {
    return m_impl->observer.load();
}

void CloudSession::CloseIdleConnections() {
    m_impl->CloseIdle();
}

PinnedConnection::PinnedConnection(CloudSession& session) : m_session(session) {
    m_session.GetImpl().Pin();
}

PinnedConnection::~PinnedConnection() {
    m_session.GetImpl().Unpin();
}

CloudSession& DefaultCloudSession() {
    static CloudSession session;
    return session;
}

std::string ChooseCaFile(const std::string& given) {
    if (!given.empty()) {
        return given;
    }
    for (const char* name : {"CURL_CA_BUNDLE", "SSL_CERT_FILE"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return value;
        }
    }
    return std::string();
}

void TrustCaFile(CloudSession& session, const std::string& caFile) {
    CloudSessionOptions options = session.Options();
    options.caFile = caFile;
    session.SetOptions(options);
}

std::uint64_t GracefulConnectionEnds(CloudSession& session) {
    return session.GetImpl().GracefulGoaways();
}

void UseHttp2(CloudSession& session, bool http2) {
    CloudSessionOptions options = session.Options();
    options.http2 = http2;
    session.SetOptions(options);
}
