#include "TcpConnection.h"

#include <QSocketNotifier>
#include <QTimer>
#include <arpa/inet.h>
#include <cerrno>
#include <coroutine>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Resumes its coroutine when the descriptor is ready for `type`, or when the time is up: true when
// ready. The coroutine goes on from the event loop, after the notifier's signal has returned.
class Readiness {
public:
    Readiness(int fd, QSocketNotifier::Type type, std::chrono::milliseconds timeout)
        : fd_(fd), type_(type), timeout_(timeout) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        // Made here, where the awaiter has its final place: the connections hold its address.
        notifier_ = std::make_unique<QSocketNotifier>(fd_, type_);
        timer_ = std::make_unique<QTimer>();
        timer_->setSingleShot(true);
        QObject::connect(notifier_.get(), &QSocketNotifier::activated, timer_.get(), [this, waiting] {
            ready_ = true;
            finish(waiting);
        });
        QObject::connect(timer_.get(), &QTimer::timeout, timer_.get(), [this, waiting] { finish(waiting); });
        timer_->start(timeout_);
    }
    bool await_resume() const noexcept { return ready_; }

private:
    void finish(std::coroutine_handle<> waiting) {
        notifier_->setEnabled(false);
        timer_->stop();
        QTimer::singleShot(0, [waiting] { waiting.resume(); });
    }

    int fd_;
    QSocketNotifier::Type type_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::unique_ptr<QTimer> timer_;
    bool ready_ = false;
};

// What is left of a wait that ends at `end`.
std::chrono::milliseconds timeLeft(std::chrono::steady_clock::time_point end) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
}

} // namespace

TcpConnection::~TcpConnection() {
    if (fd_ >= 0) ::close(fd_);
}

QList<TcpConnection::Address> TcpConnection::addressesOf(const QString& host) {
    if (host == u"localhost")
        return addressesOf(QStringLiteral("127.0.0.1")) + addressesOf(QStringLiteral("::1"));
    const QByteArray text = host.toLatin1();
    Address address{};
    if (host.contains(u'\0') || QString::fromLatin1(text) != host) return {};
    if (::inet_pton(AF_INET, text.constData(), address.bytes) == 1) {
        address.family = AF_INET;
        return {address};
    }
    if (::inet_pton(AF_INET6, text.constData(), address.bytes) == 1) {
        address.family = AF_INET6;
        return {address};
    }
    return {};
}

QCoro::Task<bool> TcpConnection::connect(QString host, quint16 port, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (const Address& address : addressesOf(host)) {
        if (fd_ >= 0) ::close(std::exchange(fd_, -1));
        sockaddr_storage peer{};
        socklen_t length = 0;
        if (address.family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&peer);
            v4->sin_family = AF_INET;
            v4->sin_port = htons(port);
            std::memcpy(&v4->sin_addr, address.bytes, 4);
            length = sizeof *v4;
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&peer);
            v6->sin6_family = AF_INET6;
            v6->sin6_port = htons(port);
            std::memcpy(&v6->sin6_addr, address.bytes, 16);
            length = sizeof *v6;
        }
        fd_ = ::socket(address.family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) continue;
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&peer), length) == 0) co_return true;
        if (errno != EINPROGRESS) continue;
        // On this machine's own addresses the handshake is mostly over by the time connect returns: a
        // look without waiting spares the event loop a round for each probe.
        pollfd done{fd_, POLLOUT, 0};
        if (::poll(&done, 1, 0) != 1) {
            const auto left = timeLeft(end);
            if (left <= 0ms || !co_await Readiness(fd_, QSocketNotifier::Write, left)) break;
        }
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0) co_return true;
    }
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    co_return false;
}

bool TcpConnection::send(const QByteArray& bytes) {
    if (fd_ < 0) return false;
    const ssize_t sent = ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
    return sent == bytes.size();
}

QCoro::Task<std::optional<QByteArray>> TcpConnection::receive(std::chrono::milliseconds timeout) {
    if (fd_ < 0) co_return QByteArray();
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left = timeLeft(end);
        if (left <= 0ms || !co_await Readiness(fd_, QSocketNotifier::Read, left)) co_return std::nullopt;
        QByteArray bytes(16 * 1024, Qt::Uninitialized);
        ssize_t got;
        do
            got = ::recv(fd_, bytes.data(), size_t(bytes.size()), 0);
        while (got < 0 && errno == EINTR);
        // Woken with nothing to read after all: wait out the rest of the time.
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        bytes.truncate(got > 0 ? qsizetype(got) : 0);
        co_return bytes;
    }
}
