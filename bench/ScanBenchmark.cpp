// Measures what scanning costs on this machine, in CPU time (user + system, every thread) and wall
// time, next to the bare tools:
//   1. `ss -Htlnp`, the cheapest common tool, and lsof with the scanner's arguments;
//   2. steady passes of a running PortMonitor with the production defaults, plus the process
//      presentation of every row as the panel asks for it: many passes in one process, divided;
//   3. the first pass of a fresh process, Qt start-up included (this program started again with
//      --first-pass, ended as soon as its pass is done), which has to walk every process's
//      descriptors once; and the start-up alone (--start-up: the application and the monitor made,
//      no pass), so that what the toolkit costs before any scan can be told from the pass;
//   4. the kernel socket scanner and the lsof scanner alone.
//
//   5. per process, what telling a changed process from an unchanged one costs beside a listing.
//
//   tidewell_bench [repetitions]        (default 15)
//   tidewell_bench --churn PASSES MS    passes MS apart in one monitor, beside ss, while the machine
//                                       changes (bench/churn.py): cost and walks of every process

#include "app/ProductionMonitor.h"
#include "discovery/LsofScanner.h"
#include "discovery/SocketScanner.h"
#include "discovery/Subprocess.h"
#include "monitor/PortMonitor.h"
#include "presentation/ProcessDescriber.h"
#include "presentation/ProcessPresenter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
struct Cost {
    double cpuMs = 0;
    double wallMs = 0;
};

// This process's threads and its finished children together: what a pass costs with the tools it runs
// (the container client, lsof standing in).
constexpr int selfAndChildren = -100;

double cpuMs(int who) {
    if (who == selfAndChildren) return cpuMs(RUSAGE_SELF) + cpuMs(RUSAGE_CHILDREN);
    rusage usage{};
    ::getrusage(who, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}

// The machine's load while it measured: figures from a loaded machine are to be compared as ratios.
QByteArray loadAverage() {
    QFile file(QStringLiteral("/proc/loadavg"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().split(' ').mid(0, 3).join(' ') : QByteArray("?");
}

double median(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// The median cost of one run of `work`; `who` says whose CPU time counts: this process's threads or
// its finished children.
Cost measure(int repetitions, int who, const std::function<void()>& work) {
    QList<double> cpu, wall;
    for (int i = 0; i < repetitions; ++i) {
        const double before = cpuMs(who);
        QElapsedTimer clock;
        clock.start();
        work();
        wall.append(clock.nsecsElapsed() / 1e6);
        cpu.append(cpuMs(who) - before);
    }
    return {median(cpu), median(wall)};
}

void report(const char* name, const Cost& cost) {
    std::printf("%-52s CPU %9.3f ms   wall %9.3f ms\n", name, cost.cpuMs, cost.wallMs);
}

std::unique_ptr<PortMonitor> benchMonitor(const QTemporaryDir& dir) {
    return productionMonitor(std::make_unique<QSettings>(dir.filePath("bench.ini"), QSettings::IniFormat));
}

void presentEveryRow(PortMonitor& monitor) {
    static ProcessPresenter presenter; // icons are looked up once, as the panel's are
    for (const auto& port : monitor.ports())
        presenter.present(port, monitor.details(port), monitor.serviceFor(port).kind);
}

void runTool(const QString& path, const QStringList& arguments) {
    QCoro::waitFor(Subprocess::run(path, arguments, std::nullopt, std::nullopt, 60));
}

QList<QByteArray> processFolders() {
    QList<QByteArray> folders;
    for (const QString& name : QDir("/proc").entryList(QDir::Dirs))
        if (name.front().isDigit()) folders.append("/proc/" + name.toLatin1());
    return folders;
}

// What telling a changed process from an unchanged one costs, per process, next to listing its
// descriptors: one stat of its fd folder (the count, Linux 6.2 and later), one read of its schedstat
// (its run time), and the listing with a readlink per descriptor that finding a socket's owner takes.
void reportPerProcessCosts(int repetitions) {
    const QList<QByteArray> folders = processFolders();
    const double n = folders.size();
    const Cost statFd = measure(repetitions, RUSAGE_SELF, [&] {
        struct stat status {};
        for (const QByteArray& folder : folders)
            ::stat(folder + "/fd", &status);
    });
    const Cost schedstat = measure(repetitions, RUSAGE_SELF, [&] {
        char text[96];
        for (const QByteArray& folder : folders) {
            const int fd = ::open(folder + "/schedstat", O_RDONLY | O_CLOEXEC);
            if (fd < 0) continue;
            (void)::read(fd, text, sizeof text);
            ::close(fd);
        }
    });
    const Cost listing = measure(repetitions, RUSAGE_SELF, [&] {
        char link[64];
        for (const QByteArray& folder : folders) {
            DIR* dir = ::opendir(folder + "/fd");
            if (!dir) continue;
            while (const dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.') (void)::readlinkat(::dirfd(dir), entry->d_name, link, sizeof link);
            ::closedir(dir);
        }
    });
    std::printf("\nPer process (%d processes), CPU in microseconds: stat of fd folder %.2f, schedstat %.2f, "
                "descriptor listing %.2f\n",
                int(n), statFd.cpuMs * 1e3 / n, schedstat.cpuMs * 1e3 / n, listing.cpuMs * 1e3 / n);
}

// Passes of a running monitor one `interval` apart while the machine changes (bench/churn.py): what
// each costs next to ss run beside it, and how often a pass had to walk every process.
int churnPasses(int count, std::chrono::milliseconds interval) {
    QTemporaryDir dir;
    auto monitor = benchMonitor(dir);
    QCoro::waitFor(monitor->scan());
    const int wholeBefore = SocketScanner::shared().wholeWalks();
    QList<double> pass, ss;
    for (int i = 0; i < count; ++i) {
        QEventLoop pause;
        QTimer::singleShot(interval, &pause, &QEventLoop::quit);
        pause.exec();
        const Cost one = measure(1, RUSAGE_SELF, [&] {
            QCoro::waitFor(monitor->scan());
            presentEveryRow(*monitor);
        });
        pass.append(one.cpuMs);
        if (qEnvironmentVariableIsSet("CHURN_VERBOSE")) std::printf("pass %d: %.2f ms, walked %d\n", i, one.cpuMs, SocketScanner::shared().lastWalkCount());
        ss.append(measure(1, RUSAGE_CHILDREN, [] { runTool("/usr/bin/ss", {"-Htlnp"}); }).cpuMs);
    }
    const int whole = SocketScanner::shared().wholeWalks() - wholeBefore;
    std::printf("%d passes %lld ms apart, %d listening ports listed at the end\n", count,
                qint64(interval.count()), int(monitor->ports().size()));
    std::printf("pass CPU median %.3f ms (max %.3f), ss median %.3f ms, pass / ss %.4f\n", median(pass),
                *std::max_element(pass.cbegin(), pass.cend()), median(ss), median(pass) / median(ss));
    std::printf("passes that walked every process: %d of %d (%.1f per 100)\n", whole, count, 100.0 * whole / count);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime; // Qt wants a private runtime folder and says so on every start without one
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QByteArray childMode = argc > 1 ? QByteArray(argv[1]) : QByteArray();
    if (childMode == "--first-pass" || childMode == "--start-up") {
        QGuiApplication app(argc, argv);
        QTemporaryDir dir;
        auto monitor = benchMonitor(dir);
        if (childMode == "--start-up") ::_exit(0);
        QCoro::waitFor(monitor->scan());
        presentEveryRow(*monitor);
        // Measured up to the end of its pass: the program never ends there, and taking Qt's GUI apart
        // made its font database load fontconfig's configuration only to release it (1.5 ms).
        std::fflush(nullptr);
        ::_exit(monitor->lastError() ? 1 : 0);
    }

    QGuiApplication app(argc, argv);
    if (argc > 3 && QByteArray(argv[1]) == "--churn")
        return churnPasses(std::max(1, std::atoi(argv[2])), std::chrono::milliseconds(std::atoi(argv[3])));
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;

    const Cost ss = measure(repetitions, RUSAGE_CHILDREN, [] { runTool("/usr/bin/ss", {"-Htlnp"}); });
    const Cost lsof = measure(repetitions, RUSAGE_CHILDREN, [] { runTool(lsofPath(), lsofArguments()); });

    // A fresh process: Qt start-up, one pass with every process's descriptors walked, presentation;
    // and one that only starts. Spawned, not forked: a fork's child would tear down a copy of this
    // process's memory when it runs the program, which no program started from a session pays.
    int firstPassFailures = 0;
    const auto freshProcess = [&](const char* mode) {
        return measure(repetitions, RUSAGE_CHILDREN, [&] {
            char* const childArguments[] = {argv[0], const_cast<char*>(mode), nullptr};
            pid_t child = 0;
            int status = 0;
            if (::posix_spawn(&child, "/proc/self/exe", nullptr, nullptr, childArguments, environ) != 0 ||
                ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
                ++firstPassFailures;
        });
    };
    const Cost firstPass = freshProcess("--first-pass");
    const Cost startUp = freshProcess("--start-up");

    // A running monitor: past the first passes (the probe limit of silent ports), then many passes.
    auto monitor = benchMonitor(dir);
    for (int i = 0; i < 12; ++i)
        QCoro::waitFor(monitor->scan());
    int steadyFailures = 0;
    const int passes = repetitions * 10;
    const double childrenBefore = cpuMs(RUSAGE_CHILDREN);
    const Cost steadyTotal = measure(1, selfAndChildren, [&] {
        for (int i = 0; i < passes; ++i) {
            QCoro::waitFor(monitor->scan());
            presentEveryRow(*monitor);
            if (monitor->lastError()) ++steadyFailures;
        }
    });
    const Cost steady{steadyTotal.cpuMs / passes, steadyTotal.wallMs / passes};
    const double steadyChildren = (cpuMs(RUSAGE_CHILDREN) - childrenBefore) / passes;
    const int listed = int(monitor->ports().size());

    const Cost kernelCold = measure(repetitions, RUSAGE_SELF, [] { (void)SocketScanner().scan(); });
    const Cost presentationCold = measure(repetitions, RUSAGE_SELF, [&] {
        ProcessPresenter presenter;
        for (const auto& port : monitor->ports())
            presenter.present(port, describeProcess(port), ServiceKind::tcp);
    });
    SocketScanner socketScanner;
    (void)socketScanner.scan();
    const Cost kernel = measure(repetitions, RUSAGE_SELF, [&] { (void)socketScanner.scan(); });
    const Cost lsofScanner =
        measure(repetitions, RUSAGE_CHILDREN, [] { QCoro::waitFor(scanListeningPorts()); });

    std::printf("Tidewell scan benchmark, %d repetitions, %d listening ports listed, load average %s\n\n",
                repetitions, listed, loadAverage().constData());
    report("ss -Htlnp", ss);
    report("lsof -iTCP -sTCP:LISTEN -P -n -F pcLnT", lsof);
    report("first pass of a fresh process (Qt start-up included)", firstPass);
    report("  of which the start-up (application, monitor)", startUp);
    report("steady pass + presentation in a running monitor", steady);
    std::printf("  of which the tools a pass ran (children's CPU)       %9.3f ms\n", steadyChildren);
    report("  kernel socket scanner alone, first (every process walked)", kernelCold);
    report("  kernel socket scanner alone, steady", kernel);
    report("  presentation of every row, empty cache", presentationCold);
    report("  lsof scanner alone (CPU of lsof)", lsofScanner);
    std::printf("\nCPU ratios (medians): steady pass / ss %.4f, first pass / ss %.2f (without the start-up "
                "%.2f), lsof / ss %.2f\n",
                steady.cpuMs / ss.cpuMs, firstPass.cpuMs / ss.cpuMs,
                (firstPass.cpuMs - startUp.cpuMs) / ss.cpuMs, lsof.cpuMs / ss.cpuMs);
    std::printf("failed fresh processes %d of %d, failed steady passes %d of %d\n", firstPassFailures,
                2 * repetitions, steadyFailures, passes);
    reportPerProcessCosts(repetitions);
    return 0;
}
