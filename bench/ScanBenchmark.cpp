// Measures what one scan pass costs on this machine, next to the bare tools it runs:
//   1. a full PortMonitor::scan() with the production defaults, plus the process presentation of every
//      row as the panel asks for it (first pass with an empty process cache, then steady passes);
//   2. the bare lsof command of the scanner, and `ss -Htlnp` as the fastest common tool;
// and where the time of a pass goes: lsof and its parse, process queries, probes, publishing.
//
//   tidewell_bench [repetitions]        (default 15)

#include "discovery/LsofScanner.h"
#include "discovery/Subprocess.h"
#include "monitor/PortMonitor.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
double median(QList<double> samples) {
    std::sort(samples.begin(), samples.end());
    const qsizetype n = samples.size();
    return n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

// Milliseconds of `work` per run, `repetitions` times.
QList<double> measure(int repetitions, const std::function<void()>& work) {
    QList<double> samples;
    for (int i = 0; i < repetitions; ++i) {
        QElapsedTimer clock;
        clock.start();
        work();
        samples.append(clock.nsecsElapsed() / 1e6);
    }
    return samples;
}

void report(const char* name, const QList<double>& samples) {
    std::printf("%-46s median %9.2f ms   min %9.2f   max %9.2f\n", name, median(samples),
                *std::min_element(samples.begin(), samples.end()),
                *std::max_element(samples.begin(), samples.end()));
}

std::unique_ptr<PortMonitor> productionMonitor(const QTemporaryDir& dir) {
    return std::make_unique<PortMonitor>(
        std::make_unique<QSettings>(dir.filePath("bench.ini"), QSettings::IniFormat), false);
}

void presentEveryRow(PortMonitor& monitor) {
    for (const auto& port : monitor.ports())
        monitor.resolver().presentation(port, monitor.serviceFor(port).kind);
}

QCoro::Task<PortMonitor::ScanPortsResult> fixed(QList<ListeningPort> ports) {
    co_return ports;
}
QCoro::Task<bool> miss() {
    co_return false;
}
} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int repetitions = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;

    // The tools alone.
    const auto lsof = measure(repetitions, [] {
        QCoro::waitFor(Subprocess::run(lsofPath(), lsofArguments(), std::nullopt, std::nullopt, 30));
    });
    const auto ss = measure(repetitions, [] {
        QCoro::waitFor(Subprocess::run("/usr/bin/ss", {"-Htlnp"}, std::nullopt, std::nullopt, 30));
    });

    // Whole passes with the production defaults. The first pass of a monitor starts with an empty
    // process cache and probes every unclassified port; later passes find both settled.
    QList<double> firstPass, steadyPass;
    int listed = 0;
    for (int i = 0; i < repetitions; ++i) {
        auto monitor = productionMonitor(dir);
        firstPass += measure(1, [&] {
            QCoro::waitFor(monitor->scan());
            presentEveryRow(*monitor);
        });
        for (int j = 0; j < 10; ++j)
            QCoro::waitFor(monitor->scan()); // past the probe limit
        steadyPass += measure(1, [&] {
            QCoro::waitFor(monitor->scan());
            presentEveryRow(*monitor);
        });
        listed = int(monitor->ports().size());
    }

    // Where a pass goes.
    const auto scanner = measure(repetitions, [] { QCoro::waitFor(scanListeningPorts()); });
    const auto captured =
        QCoro::waitFor(Subprocess::run(lsofPath(), lsofArguments(), std::nullopt, std::nullopt, 30));
    const auto parse = measure(repetitions, [&] { parseLsofOutput(captured->stdoutText); });
    const QList<ListeningPort> ports = parseLsofOutput(captured->stdoutText);
    const auto queries = measure(repetitions, [&] {
        ProcessInfoResolver resolver;
        for (const auto& port : ports)
            resolver.presentation(port, ServiceKind::tcp);
    });
    const auto probes = measure(repetitions, [&] {
        auto monitor = productionMonitor(dir);
        QCoro::waitFor(monitor->resolveServices(ports, {}));
    });
    const auto publishing = measure(repetitions, [&] {
        // Classification and publishing with the outside world answered at once.
        auto monitor = productionMonitor(dir);
        monitor->scanPorts = [&ports] { return fixed(ports); };
        monitor->probe = [](QString, quint16) { return miss(); };
        QCoro::waitFor(monitor->scan());
    });

    std::printf("Tidewell scan benchmark, %d repetitions, %d listening ports listed\n\n", repetitions,
                listed);
    report("lsof -iTCP -sTCP:LISTEN -P -n -F pcLnT", lsof);
    report("ss -Htlnp", ss);
    report("pass + presentation, first (cold caches)", firstPass);
    report("pass + presentation, steady", steadyPass);
    std::printf(
        "\nratios (medians): first pass / lsof %.2f, steady pass / lsof %.2f, steady pass / ss %.2f\n\n",
        median(firstPass) / median(lsof), median(steadyPass) / median(lsof), median(steadyPass) / median(ss));
    std::printf("where a pass goes:\n");
    report("  lsof scanner (run + parse)", scanner);
    report("  of which parsing the output", parse);
    report("  process queries, every row, cold cache", queries);
    report("  services and probes, every unclassified port", probes);
    report("  classification and publishing, no I/O", publishing);
    return 0;
}
