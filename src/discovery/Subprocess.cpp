#include "Subprocess.h"

#include <algorithm>
#include <QCoroFuture>
#include <QFile>
#include <QFileInfo>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace Subprocess {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr auto killGrace = 2s;
// How long after SIGKILL the run still waits for the pipes to close.
constexpr auto closeGrace = 1s;

// Blocking runs wait in their own threads; the global pool has only as many threads as cores, which
// would queue a docker listing behind lsof.
QThreadPool& runnerPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(64);
        p->setExpiryTimeout(30'000);
        return p;
    }();
    return *pool;
}

// Every run's environment carries a mark naming this program and the run. A descendant that leaves the
// run's process group (setsid, a double fork) keeps it, so it can still be found and ended.
constexpr char markName[] = "TIDEWELL_TOOL_RUN";

// "TIDEWELL_TOOL_RUN=<this program's PID>.<the run's serial number>".
QByteArray markOf(quint64 run) {
    return QByteArray(markName) + '=' + QByteArray::number(::getpid()) + '.' + QByteArray::number(run);
}

// The runs in progress: their serial number and the PID that leads each one's process group.
struct Runs {
    std::mutex mutex;
    quint64 last = 0;
    std::map<quint64, pid_t> live;
    bool ending = false; // the program is ending: no new run starts
};
Runs& runs() {
    static Runs* registry = new Runs; // outlives every runner thread, which may finish after main
    return *registry;
}

// Whether the environment block (NUL-separated entries) holds the entry `mark`.
bool carries(const QByteArray& block, const QByteArray& mark) {
    for (qsizetype at = 0; at < block.size();) {
        qsizetype end = block.indexOf('\0', at);
        if (end < 0) end = block.size();
        const QByteArrayView entry(block.constData() + at, end - at);
        if (entry == mark) return true;
        at = end + 1;
    }
    return false;
}

// Sends SIGKILL to every process of this user's that carries one of the marks, through a pidfd opened
// before its environment is read, so a PID that changed hands is never hit. Only the marks of runs
// meant: what a run that ended long ago left running on purpose (ssh's ControlPersist master, shared by
// the user's own sessions) is not the program's to end.
void killMarked(const QList<QByteArray>& marks) {
    if (marks.isEmpty()) return;
    DIR* proc = ::opendir("/proc");
    if (!proc) return;
    while (const dirent* entry = ::readdir(proc)) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        const int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
        if (pidfd < 0) continue;
        QFile environment(QStringLiteral("/proc/%1/environ").arg(pid));
        if (environment.open(QIODevice::ReadOnly)) {
            const QByteArray block = environment.readAll();
            if (std::any_of(marks.cbegin(), marks.cend(),
                            [&](const QByteArray& mark) { return carries(block, mark); }))
                ::syscall(SYS_pidfd_send_signal, pidfd, SIGKILL, nullptr, 0);
        }
        ::close(pidfd);
    }
    ::closedir(proc);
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

Failure launchFailure(int error) {
    return {Failure::Kind::launch, QString::fromLocal8Bit(strerror(error))};
}

// The tool and everything it started share the group whose ID is the tool's PID. The run reaps the tool
// only after its last signal to the group: until then the tool's PID, and so the group's ID, cannot be
// taken by another process, and the signal cannot reach a stranger. A stopped member is woken so that it
// acts on SIGTERM.
void signalGroup(pid_t group, int signal) {
    ::kill(-group, signal);
    if (signal != SIGKILL) ::kill(-group, SIGCONT);
}

bool groupAlive(pid_t group) {
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

std::expected<Result, Failure> runBlocking(const Request& request) {
    const QByteArray path = QFile::encodeName(request.executablePath);

    CStringList argv;
    argv.append(path);
    for (const auto& a : request.arguments)
        argv.append(a.toUtf8());

    CStringList envp;
    if (request.environment) {
        for (auto it = request.environment->cbegin(); it != request.environment->cend(); ++it)
            if (it.key() != QLatin1StringView(markName)) envp.append((it.key() + u'=' + it.value()).toUtf8());
    } else {
        const QByteArray inherited = QByteArray(markName) + '=';
        for (char** e = environ; e && *e; ++e)
            if (!QByteArrayView(*e).startsWith(inherited)) envp.append(*e);
    }

    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) return std::unexpected(launchFailure(errno));
    FileDescriptor outRead(outPipe[0]), outWrite(outPipe[1]);
    if (::pipe2(errPipe, O_CLOEXEC) != 0) return std::unexpected(launchFailure(errno));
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

    // The child starts with default signal handling and nothing blocked, whatever this process set up,
    // and leads a process group of its own so that the time-out reaches whatever it starts.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);

    // Registered under the same lock as the spawn: the program's end either sees the run or keeps it
    // from starting.
    pid_t pid = 0;
    quint64 serial = 0;
    int spawnError = 0;
    {
        std::lock_guard lock(runs().mutex);
        serial = ++runs().last;
        envp.append(markOf(serial));
        spawnError = runs().ending ? ECANCELED
                                   : ::posix_spawn(&pid, path.constData(), &actions, &attributes,
                                                   argv.pointers(), envp.pointers());
        if (spawnError == 0) runs().live.emplace(serial, pid);
    }
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    outWrite.reset();
    errWrite.reset();
    if (spawnError != 0) return std::unexpected(launchFailure(spawnError));

    ::fcntl(outRead.get(), F_SETFL, O_NONBLOCK);
    ::fcntl(errRead.get(), F_SETFL, O_NONBLOCK);
    // A pidfd turns "the child has ended" into one more readable descriptor for poll.
    FileDescriptor childExit(int(::syscall(SYS_pidfd_open, pid, 0)));

    QByteArray out, err;
    std::optional<int> waitStatus;
    std::optional<Failure> failure;
    bool timedOut = false;
    constexpr auto never = Clock::time_point::max();
    const auto deadline = request.timeoutSeconds
                              ? Clock::now() + std::chrono::seconds(std::max(0, *request.timeoutSeconds))
                              : never;
    // SIGKILL follows SIGTERM after the grace period, and the run gives up on the pipes a little later.
    auto killAt = never;
    auto giveUpAt = never;

    // Notes the tool's end without reaping it (WNOWAIT): see signalGroup.
    auto reap = [&] {
        if (waitStatus || failure) return;
        siginfo_t info{};
        int r;
        do
            r = ::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT);
        while (r < 0 && errno == EINTR);
        if (r == 0 && info.si_pid == pid) {
            waitStatus = info.si_code == CLD_EXITED ? W_EXITCODE(info.si_status, 0) : info.si_status;
            childExit.reset();
        } else if (r < 0) {
            // ECHILD: someone else reaped it (SIGCHLD ignored in this process); the status is lost and the
            // pidfd would stay readable forever.
            failure = Failure{Failure::Kind::lostChild, QStringLiteral("lost track of the child: ") +
                                                            QString::fromLocal8Bit(strerror(errno))};
            childExit.reset();
        }
    };

    while (!failure && (outRead.valid() || errRead.valid() || !waitStatus)) {
        const auto now = Clock::now();
        if (now >= deadline && !timedOut) {
            // Not finished in time: the tool still runs, or something it started keeps the pipes open.
            timedOut = true;
            signalGroup(pid, SIGTERM);
            if (!waitStatus) ::kill(pid, SIGTERM); // in case it left the group
            killAt = now + killGrace;
            giveUpAt = killAt + closeGrace;
        }
        if (now >= killAt) {
            signalGroup(pid, SIGKILL);
            if (!waitStatus) ::kill(pid, SIGKILL);
            killAt = never;
        }
        if (now >= giveUpAt) break;

        const auto nextTimer = std::min({timedOut ? never : deadline, killAt, giveUpAt});

        pollfd fds[3];
        nfds_t count = 0;
        if (outRead.valid()) fds[count++] = {outRead.get(), POLLIN, 0};
        if (errRead.valid()) fds[count++] = {errRead.get(), POLLIN, 0};
        if (childExit.valid()) fds[count++] = {childExit.get(), POLLIN, 0};

        int waitMs = -1;
        if (nextTimer != never)
            waitMs = int(std::max<qint64>(
                0, std::chrono::ceil<std::chrono::milliseconds>(nextTimer - Clock::now()).count()));
        // Without a pidfd (old kernels) the child's end is polled for.
        if (!waitStatus && !childExit.valid()) waitMs = waitMs < 0 ? 20 : std::min(waitMs, 20);

        const int ready = ::poll(fds, count, waitMs);
        if (ready < 0 && errno != EINTR) {
            failure = Failure{Failure::Kind::lostChild, QString::fromLocal8Bit(strerror(errno))};
            break;
        }
        if (outRead.valid()) drain(outRead, out);
        if (errRead.valid()) drain(errRead, err);
        if (out.size() > outputLimit || err.size() > outputLimit) {
            failure = Failure{Failure::Kind::outputTooLarge,
                              QStringLiteral("printed more than %1 MiB").arg(outputLimit / (1024 * 1024))};
            break;
        }
        reap();
    }

    // Nothing the tool started outlives the run. The pipes close with the descriptors at return.
    if (groupAlive(pid)) signalGroup(pid, SIGKILL);
    {
        std::lock_guard lock(runs().mutex);
        runs().live.erase(serial);
        // A run cut short may have left descendants outside the group; so may one the program's end cut.
        if (timedOut || runs().ending) killMarked({markOf(serial)});
    }
    const bool lost = failure && failure->kind == Failure::Kind::lostChild;
    if (waitStatus && !lost) {
        int ignored;
        while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
        } // an ended child: at once
    }
    if (!waitStatus && !lost) {
        ::kill(pid, SIGKILL);
        int status = 0;
        pid_t r = 0;
        // A process killed with SIGKILL is gone within moments, unless it is stuck in the kernel; then it
        // is reaped in the background rather than hold this run.
        for (int tries = 0; tries < 50 && r == 0; ++tries) {
            do
                r = ::waitpid(pid, &status, WNOHANG);
            while (r < 0 && errno == EINTR);
            if (r == 0) ::usleep(10'000);
        }
        if (r == pid) {
            waitStatus = status;
        } else if (r == 0) {
            std::thread([pid] {
                int ignored;
                while (::waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
                }
            }).detach();
            waitStatus = SIGKILL; // the wait status of a child ended by SIGKILL
        } else if (!failure) {
            failure = Failure{Failure::Kind::lostChild, QString::fromLocal8Bit(strerror(errno))};
        }
    }
    if (failure) return std::unexpected(*failure);

    return Result{decodeStatus(*waitStatus), QString::fromUtf8(out), QString::fromUtf8(err), timedOut};
}

QCoro::Task<std::expected<Result, Failure>> runRequest(Request request) {
    // Named, not awaited in place: g++ 12 destroys a capturing lambda inside a co_await expression twice.
    auto future = QtConcurrent::run(&runnerPool(), [request] { return runBlocking(request); });
    co_return co_await future;
}

} // namespace

QCoro::Task<std::expected<Result, Failure>> run(QString executablePath, QStringList arguments,
                                                std::optional<Environment> environment,
                                                std::optional<QString> workingDirectory,
                                                std::optional<int> timeoutSeconds) {
    return runRequest(Request{std::move(executablePath), std::move(arguments), std::move(environment),
                              std::move(workingDirectory), timeoutSeconds});
}

void endAll() {
    std::lock_guard lock(runs().mutex);
    runs().ending = true;
    QList<QByteArray> marks;
    for (const auto& [serial, pid] : runs().live) {
        signalGroup(pid, SIGKILL);
        ::kill(pid, SIGKILL);
        marks.append(markOf(serial));
    }
    killMarked(marks);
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
