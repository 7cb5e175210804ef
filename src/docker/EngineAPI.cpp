#include "EngineAPI.h"

#include <QCoreApplication>
#include <QFile>
#include <curl/curl.h>
#include <dlfcn.h>

namespace {
// libcurl is loaded by the first request to an engine, not with the program: its TLS, Kerberos, LDAP
// and SSH libraries come with it, which cost more than half of a terminal command's start, and most
// starts (a listing, a machine without an engine) never ask one.
struct Curl {
    decltype(&curl_easy_init) easyInit = nullptr;
    decltype(&curl_easy_setopt) easySetopt = nullptr;
    decltype(&curl_easy_perform) easyPerform = nullptr;
    decltype(&curl_easy_getinfo) easyGetinfo = nullptr;
    decltype(&curl_easy_cleanup) easyCleanup = nullptr;
    decltype(&curl_easy_strerror) easyStrerror = nullptr;
    decltype(&curl_multi_init) multiInit = nullptr;
    decltype(&curl_multi_add_handle) multiAddHandle = nullptr;
    decltype(&curl_multi_remove_handle) multiRemoveHandle = nullptr;
    decltype(&curl_multi_perform) multiPerform = nullptr;
    decltype(&curl_multi_poll) multiPoll = nullptr;
    decltype(&curl_multi_wakeup) multiWakeup = nullptr;
    decltype(&curl_multi_cleanup) multiCleanup = nullptr;
    QString failure; // why it could not be loaded; empty once it is
};

template <typename Function> bool resolve(void* library, const char* name, Function& function) {
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

const Curl& curl() {
    static const Curl loaded = [] {
        Curl c;
        void* library = nullptr;
        for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4"})
            if ((library = ::dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
        if (!library) {
            c.failure = QString::fromLocal8Bit(::dlerror());
            return c;
        }
        decltype(&curl_global_init) globalInit = nullptr;
        const bool all = resolve(library, "curl_global_init", globalInit) &&
                         resolve(library, "curl_easy_init", c.easyInit) &&
                         resolve(library, "curl_easy_setopt", c.easySetopt) &&
                         resolve(library, "curl_easy_perform", c.easyPerform) &&
                         resolve(library, "curl_easy_getinfo", c.easyGetinfo) &&
                         resolve(library, "curl_easy_cleanup", c.easyCleanup) &&
                         resolve(library, "curl_easy_strerror", c.easyStrerror) &&
                         resolve(library, "curl_multi_init", c.multiInit) &&
                         resolve(library, "curl_multi_add_handle", c.multiAddHandle) &&
                         resolve(library, "curl_multi_remove_handle", c.multiRemoveHandle) &&
                         resolve(library, "curl_multi_perform", c.multiPerform) &&
                         resolve(library, "curl_multi_poll", c.multiPoll) &&
                         resolve(library, "curl_multi_wakeup", c.multiWakeup) &&
                         resolve(library, "curl_multi_cleanup", c.multiCleanup);
        if (!all) {
            c = Curl{};
            c.failure = QStringLiteral("libcurl is older than 7.85");
            return c;
        }
        globalInit(CURL_GLOBAL_NOTHING);
        return c;
    }();
    return loaded;
}

struct Collected {
    QByteArray body, server;
    qsizetype limit = 0;
    bool tooLong = false;
};

size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* collected = static_cast<Collected*>(user);
    const size_t bytes = size * count;
    if (collected->body.size() + qsizetype(bytes) > collected->limit) {
        collected->tooLong = true;
        return 0; // ends the transfer
    }
    collected->body.append(data, qsizetype(bytes));
    return bytes;
}

size_t collectHeader(char* data, size_t size, size_t count, void* user) {
    const QByteArrayView line(data, qsizetype(size * count));
    static constexpr QByteArrayView name = "server:";
    if (line.size() > name.size() && line.first(name.size()).compare(name, Qt::CaseInsensitive) == 0)
        static_cast<Collected*>(user)->server = line.sliced(name.size()).trimmed().toByteArray();
    return size * count;
}

// A handle for `path` on the engine's socket. The host name is a placeholder: the socket is the
// address, and libcurl needs a URL all the same.
CURL* requestHandle(const Curl& c, const QString& socketPath, const QByteArray& path) {
    CURL* curl = c.easyInit();
    if (!curl) return nullptr;
    const QByteArray socket = QFile::encodeName(socketPath);
    c.easySetopt(curl, CURLOPT_UNIX_SOCKET_PATH, socket.constData()); // copied by libcurl
    const QByteArray url = "http://engine" + path;
    c.easySetopt(curl, CURLOPT_URL, url.constData());
    c.easySetopt(curl, CURLOPT_NOSIGNAL, 1L);
    c.easySetopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    c.easySetopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    return curl;
}

DockerError failure(const Curl& c, CURLcode code, const QString& socketPath) {
    if (code == CURLE_OPERATION_TIMEDOUT) return DockerError::timedOut();
    // Nothing accepts on the socket: the engine is not running.
    if (code == CURLE_COULDNT_CONNECT) return DockerError::notRunning();
    return DockerError::failed(QCoreApplication::translate("EngineAPI", "The engine at %1 did not answer: %2")
                                   .arg(socketPath, QString::fromUtf8(c.easyStrerror(code))));
}
} // namespace

ContainerEngine engineOfServer(const QByteArray& server) {
    return server.startsWith("Libpod") ? ContainerEngine::podman : ContainerEngine::docker;
}

std::expected<APIResponse, DockerError> apiRequest(const QString& socketPath, const QByteArray& method,
                                                   const QByteArray& path, std::chrono::milliseconds timeout,
                                                   qsizetype limit) {
    const Curl& c = curl();
    if (!c.failure.isEmpty())
        return std::unexpected(
            DockerError::failed(QStringLiteral("libcurl could not be loaded: ") + c.failure));
    CURL* curl = requestHandle(c, socketPath, path);
    if (!curl)
        return std::unexpected(DockerError::failed(QStringLiteral("libcurl could not start a request")));
    Collected collected;
    collected.limit = limit;
    c.easySetopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    if (method == "POST") c.easySetopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    c.easySetopt(curl, CURLOPT_TIMEOUT_MS, long(timeout.count()));
    c.easySetopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    c.easySetopt(curl, CURLOPT_WRITEDATA, &collected);
    c.easySetopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    c.easySetopt(curl, CURLOPT_HEADERDATA, &collected);
    const CURLcode code = c.easyPerform(curl);
    long status = 0;
    c.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    c.easyCleanup(curl);
    if (collected.tooLong)
        return std::unexpected(DockerError::failed(
            QCoreApplication::translate("EngineAPI", "The engine at %1 answered more than %2 MiB")
                .arg(socketPath)
                .arg(limit >> 20)));
    if (code != CURLE_OK) return std::unexpected(failure(c, code, socketPath));
    return APIResponse{status, std::move(collected.body), std::move(collected.server)};
}

namespace {
struct StreamState {
    QByteArray pending;
    qsizetype lineLimit = 0;
    const std::function<void(QByteArrayView)>* line = nullptr;
};

size_t streamBody(char* data, size_t size, size_t count, void* user) {
    auto* state = static_cast<StreamState*>(user);
    state->pending.append(data, qsizetype(size * count));
    qsizetype start = 0;
    for (qsizetype end; (end = state->pending.indexOf('\n', start)) >= 0; start = end + 1)
        (*state->line)(QByteArrayView(state->pending).sliced(start, end - start));
    state->pending.remove(0, start);
    // A line without end longer than any event: the stream is dropped, and followed again later.
    return state->pending.size() > state->lineLimit ? 0 : size * count;
}
} // namespace

APIStream::~APIStream() {
    if (multi_) curl().multiCleanup(static_cast<CURLM*>(multi_));
}

void APIStream::wake() {
    std::lock_guard lock(mutex_);
    if (multi_) curl().multiWakeup(static_cast<CURLM*>(multi_));
}

void APIStream::read(const QString& socketPath, const QByteArray& path,
                     const std::function<void()>& connected, const std::function<void(QByteArrayView)>& line,
                     qsizetype lineLimit) {
    // Made by the first read, when there is an engine's socket to follow: until then libcurl is not loaded.
    const Curl& c = curl();
    if (!c.failure.isEmpty()) return;
    {
        std::lock_guard lock(mutex_);
        if (!multi_) multi_ = c.multiInit();
    }
    auto* multi = static_cast<CURLM*>(multi_);
    CURL* curl = requestHandle(c, socketPath, path);
    if (!curl || !multi) return;
    StreamState state;
    state.lineLimit = lineLimit;
    state.line = &line;
    c.easySetopt(curl, CURLOPT_WRITEFUNCTION, streamBody);
    c.easySetopt(curl, CURLOPT_WRITEDATA, &state);
    c.multiAddHandle(multi, curl);

    bool told = false;
    int running = 1;
    while (!stop) {
        if (c.multiPerform(multi, &running) != CURLM_OK) break;
        if (!told) {
            long status = 0;
            c.easyGetinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (status == 200) {
                told = true;
                connected();
            }
        }
        if (!running) break;
        c.multiPoll(multi, nullptr, 0, 1000, nullptr);
    }
    c.multiRemoveHandle(multi, curl);
    c.easyCleanup(curl);
}
