#pragma once

#include "monitor/PortMonitor.h"

#include <QCoroTimer>
#include <QTemporaryDir>
#include <deque>

// A scanner the test controls: each call takes the next queued answer (the last one repeats), after an
// optional delay, and is recorded.
struct FakeScanner {
    std::deque<PortMonitor::ScanPortsResult> answers{QList<ListeningPort>{}};
    std::chrono::milliseconds delay{0};
    int calls = 0;
    int finished = 0;

    PortMonitor::ScanPorts operation() {
        return [this] { return answer(this); };
    }

private:
    static QCoro::Task<PortMonitor::ScanPortsResult> answer(FakeScanner* self) {
        ++self->calls;
        auto result = self->answers.front();
        if (self->answers.size() > 1) self->answers.pop_front();
        if (self->delay.count() > 0) co_await QCoro::sleepFor(self->delay);
        ++self->finished;
        co_return result;
    }
};

// The container listing and the probe, each recording how it was called.
struct FakeOutside {
    const FakeScanner* scanner = nullptr;
    QList<DockerContainer> containers;
    QSet<quint16> httpPorts; // ports whose probe answers
    std::chrono::milliseconds probeDelay{0};
    int dockerCalls = 0;
    QList<int> scansFinishedAtDockerCall; // tells a listing beside the main scan from one after it
    QHash<quint16, int> probes;
    QList<QString> probedHosts;

    void install(PortMonitor& m, const FakeScanner& s) {
        scanner = &s;
        m.scanDocker = [this] { return listing(this); };
        m.probe = [this](QString host, quint16 port) { return answer(this, std::move(host), port); };
    }

private:
    static QCoro::Task<QList<DockerContainer>> listing(FakeOutside* self) {
        ++self->dockerCalls;
        self->scansFinishedAtDockerCall.append(self->scanner->finished);
        // A copy: QCoro 0.8 moves from an lvalue that is co_returned, which would empty the fixture.
        co_return QList<DockerContainer>(self->containers);
    }
    static QCoro::Task<bool> answer(FakeOutside* self, QString host, quint16 port) {
        ++self->probes[port];
        self->probedHosts.append(host);
        if (self->probeDelay.count() > 0) co_await QCoro::sleepFor(self->probeDelay);
        co_return self->httpPorts.contains(port);
    }
};

// A monitor over a settings file of its own in a temporary folder.
struct MonitorFixture {
    QTemporaryDir dir;
    QString settingsPath = dir.filePath("settings.ini");

    std::unique_ptr<QSettings> settings() const {
        return std::make_unique<QSettings>(settingsPath, QSettings::IniFormat);
    }
    std::unique_ptr<PortMonitor> monitor(FakeScanner& scanner) const {
        auto m = std::make_unique<PortMonitor>(settings());
        m->scanPorts = scanner.operation();
        m->terminate = terminateListener; // the real signals: the tests' listeners are their own children
        m->awaitEnd = waitForListenerEnd;
        return m;
    }
    std::unique_ptr<PortMonitor> monitor(FakeScanner& scanner, FakeOutside& outside) const {
        auto m = monitor(scanner);
        outside.install(*m, scanner);
        return m;
    }
};

inline ListeningPort makePort(qint32 pid, quint16 port, QString name = "node", QString bind = "127.0.0.1") {
    return {pid, std::move(name), "dev", port, std::move(bind), IPVersion::v4};
}

// A listener of another user, as the scanner gives it to someone who cannot see its process.
inline ListeningPort otherUserPort(quint64 inode, quint16 port, QString name, QString user = "root",
                                   QString cgroup = {}) {
    ListeningPort p{0, std::move(name), std::move(user), port, "*", IPVersion::v4};
    p.socketInode = inode;
    p.cgroup = std::move(cgroup);
    return p;
}
