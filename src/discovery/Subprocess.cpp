#include "Subprocess.h"

#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Subprocess {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto killGrace = 2s;

// Blocking runs wait in their own threads; the global pool has only as many threads as cores, which
// would queue a docker listing behind lsof and netstat.
QThreadPool& runnerPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}

struct Request {
    QString executablePath;
    QStringList arguments;
    std::optional<Environment> environment;
    std::optional<QString> workingDirectory;
    std::optional<int> timeoutSeconds;
};

// Owns C strings for exec; QByteArray keeps each one alive while the pointers are in use.
class CStringList {
public:
    void append(QByteArray s) { storage_.push_back(std::move(s)); }
    char** pointers() {
        pointers_.clear();
        for (auto& s : storage_)
            pointers_.push_back(s.data());
        pointers_.push_back(nullptr);
        return pointers_.data();
    }

private:
    std::vector<QByteArray> storage_;
    std::vector<char*> pointers_;
};

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_;
};

// Reads what is available; returns false once the write end is closed by every holder.
bool drain(FileDescriptor& fd, QByteArray& into) {
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
        if (n > 0) {
            into.append(buffer, n);
            if (n < ssize_t(sizeof buffer)) return true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
        fd.reset();
        return false;
    }
}

int decodeStatus(int waitStatus) {
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    if (WIFSIGNALED(waitStatus)) return WTERMSIG(waitStatus);
    return waitStatus;
}

std::expected<Result, QString> runBlocking(const Request& request) {
    const QByteArray path = QFile::encodeName(request.executablePath);

    CStringList argv;
    argv.append(path);
    for (const auto& a : request.arguments)
        argv.append(a.toUtf8());

    CStringList envp;
    if (request.environment) {
        for (auto it = request.environment->cbegin(); it != request.environment->cend(); ++it)
            envp.append((it.key() + u'=' + it.value()).toUtf8());
    }

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return std::unexpected(QString::fromLocal8Bit(strerror(errno)));
    FileDescriptor outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return std::unexpected(QString::fromLocal8Bit(strerror(errno)));
    FileDescriptor errRead(errPipe[0]), errWrite(errPipe[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, outWrite.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errWrite.get(), STDERR_FILENO);
    QByteArray directory;
    if (request.workingDirectory) {
        directory = QFile::encodeName(*request.workingDirectory);
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    }

    // The child starts with default signal handling and nothing blocked, whatever this process set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int spawnError = ::posix_spawn(&pid, path.constData(), &actions, &attributes, argv.pointers(),
                                         request.environment ? envp.pointers() : environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    outWrite.reset();
    errWrite.reset();
    if (spawnError != 0) return std::unexpected(QString::fromLocal8Bit(strerror(spawnError)));

    ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errRead.get(), F_SETFL, O_NONBLOCK);
    // A pidfd turns "the child has ended" into one more readable descriptor for poll.
    FileDescriptor childExit(int(::syscall(SYS_pidfd_open, pid, 0)));

    QByteArray out, err;
    std::optional<int> waitStatus;
    bool timedOut = false;
    const auto deadline = request.timeoutSeconds
                              ? Clock::now() + std::chrono::seconds(std::max(0, *request.timeoutSeconds))
                              : Clock::time_point::max();
    // SIGKILL follows SIGTERM after the grace period; time_point::max() means none is pending.
    auto killAt = Clock::time_point::max();

    auto reap = [&] {
        if (waitStatus) return;
        int status = 0;
        pid_t r;
        do
            r = ::waitpid(pid, &status, WNOHANG);
        while (r < 0 && errno == EINTR);
        if (r == pid) {
            waitStatus = status;
            childExit.reset();
        }
    };

    while (outRead.valid() || errRead.valid() || !waitStatus) {
        const auto now = Clock::now();
        if (!waitStatus && now >= deadline && !timedOut) {
            reap();
            if (!waitStatus) {
                timedOut = true;
                ::kill(pid, SIGTERM);
                killAt = now + killGrace;
            }
        }
        if (!waitStatus && now >= killAt) {
            reap();
            if (!waitStatus) ::kill(pid, SIGKILL);
            killAt = Clock::time_point::max();
        }

        std::optional<Clock::time_point> nextTimer;
        if (!waitStatus && !timedOut && deadline != Clock::time_point::max()) nextTimer = deadline;
        if (!waitStatus && killAt != Clock::time_point::max()) nextTimer = killAt;

        pollfd fds[3];
        nfds_t count = 0;
        if (outRead.valid()) fds[count++] = {outRead.get(), POLLIN, 0};
        if (errRead.valid()) fds[count++] = {errRead.get(), POLLIN, 0};
        if (childExit.valid()) fds[count++] = {childExit.get(), POLLIN, 0};

        int waitMs = -1;
        if (nextTimer)
            waitMs = int(std::chrono::ceil<std::chrono::milliseconds>(*nextTimer - Clock::now()).count());
        if (!waitStatus && !childExit.valid()) waitMs = waitMs < 0 ? 20 : std::min(waitMs, 20);
        if (waitMs < -1) waitMs = 0;

        const int ready = ::poll(fds, count, waitMs);
        if (ready < 0 && errno != EINTR) break;
        if (outRead.valid()) drain(outRead, out);
        if (errRead.valid()) drain(errRead, err);
        reap();
    }
    if (!waitStatus) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        waitStatus = status;
    }

    return Result{decodeStatus(*waitStatus), QString::fromUtf8(out), QString::fromUtf8(err), timedOut};
}

QCoro::Task<std::expected<Result, QString>> runRequest(Request request) {
    // Named, not awaited in place: g++ 12 destroys a capturing lambda inside a co_await expression twice.
    auto future = QtConcurrent::run(&runnerPool(), [request] { return runBlocking(request); });
    co_return co_await future;
}

} // namespace

QCoro::Task<std::expected<Result, QString>> run(QString executablePath, QStringList arguments,
                                                std::optional<Environment> environment,
                                                std::optional<QString> workingDirectory,
                                                std::optional<int> timeoutSeconds) {
    return runRequest(Request{std::move(executablePath), std::move(arguments), std::move(environment),
                              std::move(workingDirectory), timeoutSeconds});
}

QCoro::Task<std::optional<Result>> runOptional(QString executablePath, QStringList arguments,
                                               std::optional<Environment> environment,
                                               std::optional<QString> workingDirectory,
                                               std::optional<int> timeoutSeconds) {
    auto result = co_await run(std::move(executablePath), std::move(arguments), std::move(environment),
                               std::move(workingDirectory), timeoutSeconds);
    if (!result) co_return std::nullopt;
    co_return std::move(*result);
}

QString systemToolPath(const QString& name) {
    const QString sbin = QStringLiteral("/usr/sbin/") + name;
    return QFileInfo::exists(sbin) ? sbin : QStringLiteral("/usr/bin/") + name;
}

Environment currentEnvironment() {
    Environment env;
    for (char** e = environ; e && *e; ++e) {
        const QString entry = QString::fromLocal8Bit(*e);
        const qsizetype eq = entry.indexOf(u'=');
        if (eq > 0) env.insert(entry.left(eq), entry.mid(eq + 1));
    }
    return env;
}

} // namespace Subprocess
