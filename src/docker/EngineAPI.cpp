#include "EngineAPI.h"

#include <QCoreApplication>
#include <QFile>
#include <curl/curl.h>
#include <mutex>

namespace {
void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_NOTHING); });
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
CURL* requestHandle(const QString& socketPath, const QByteArray& path) {
    CURL* curl = curl_easy_init();
    if (!curl) return nullptr;
    const QByteArray socket = QFile::encodeName(socketPath);
    curl_easy_setopt(curl, CURLOPT_UNIX_SOCKET_PATH, socket.constData()); // copied by libcurl
    const QByteArray url = "http://engine" + path;
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, 2000L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http");
    return curl;
}

DockerError failure(CURLcode code, const QString& socketPath) {
    if (code == CURLE_OPERATION_TIMEDOUT) return DockerError::timedOut();
    // Nothing accepts on the socket: the engine is not running.
    if (code == CURLE_COULDNT_CONNECT) return DockerError::notRunning();
    return DockerError::failed(QCoreApplication::translate("EngineAPI", "The engine at %1 did not answer: %2")
                                   .arg(socketPath, QString::fromUtf8(curl_easy_strerror(code))));
}
} // namespace

ContainerEngine engineOfServer(const QByteArray& server) {
    return server.startsWith("Libpod") ? ContainerEngine::podman : ContainerEngine::docker;
}

std::expected<APIResponse, DockerError> apiRequest(const QString& socketPath, const QByteArray& method,
                                                   const QByteArray& path, std::chrono::milliseconds timeout,
                                                   qsizetype limit) {
    initialiseCurl();
    CURL* curl = requestHandle(socketPath, path);
    if (!curl)
        return std::unexpected(DockerError::failed(QStringLiteral("libcurl could not start a request")));
    Collected collected;
    collected.limit = limit;
    curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, method.constData());
    if (method == "POST") curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, 0L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &collected);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &collected);
    const CURLcode code = curl_easy_perform(curl);
    long status = 0;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    if (collected.tooLong)
        return std::unexpected(DockerError::failed(
            QCoreApplication::translate("EngineAPI", "The engine at %1 answered more than %2 MiB")
                .arg(socketPath)
                .arg(limit >> 20)));
    if (code != CURLE_OK) return std::unexpected(failure(code, socketPath));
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

APIStream::APIStream() {
    initialiseCurl();
    multi_ = curl_multi_init();
}

APIStream::~APIStream() {
    curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

void APIStream::wake() {
    curl_multi_wakeup(static_cast<CURLM*>(multi_));
}

void APIStream::read(const QString& socketPath, const QByteArray& path,
                     const std::function<void()>& connected, const std::function<void(QByteArrayView)>& line,
                     qsizetype lineLimit) {
    auto* multi = static_cast<CURLM*>(multi_);
    CURL* curl = requestHandle(socketPath, path);
    if (!curl || !multi) return;
    StreamState state;
    state.lineLimit = lineLimit;
    state.line = &line;
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, streamBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &state);
    curl_multi_add_handle(multi, curl);

    bool told = false;
    int running = 1;
    while (!stop) {
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (!told) {
            long status = 0;
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
            if (status == 200) {
                told = true;
                connected();
            }
        }
        if (!running) break;
        curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi, curl);
    curl_easy_cleanup(curl);
}
