/*
 * Builds a live panel over a fake scanner and a fake desktop, so that tests press keys and read
 * back what was recorded. The constructor scans once, shows the panel and waits out the pass this
 * starts; later changes to the fakes' answers need another scan to be seen.
 */
#pragma once

#include "monitor/MonitorFixture.h"
#include "support/FakeDesktop.h"
#include "ui/PanelView.h"

#include <QLineEdit>
#include <QTest>

using Ports = QList<ListeningPort>;

// Ports 7000, 7001, … of processes named svc.
inline Ports numbered(int count) {
    Ports ports;
    for (int i = 0; i < count; ++i)
        ports.append(makePort(100 + i, quint16(7000 + i), "svc"));
    return ports;
}

// A shown panel over a monitor whose pass returns the given ports.
struct PanelFixture {
    MonitorFixture f;
    FakeScanner scanner;
    FakeOutside outside;
    FakeDesktop desktop;
    // Members are destroyed in reverse order, so the panel goes before the monitor it was built
    // on, and the monitor before the fakes.
    std::unique_ptr<PortMonitor> m;
    std::unique_ptr<PanelView> panel;
    QList<DockerAction> dockerActions;
    std::optional<DockerError> dockerError;

    explicit PanelFixture(Ports ports) {
        scanner.answers = {std::move(ports)};
        m = f.monitor(scanner, outside);
        QCoro::waitFor(m->scan());
        panel = std::make_unique<PanelView>(*m, desktop.desktop());
        m->runDockerAction = [this](DockerAction a) { return recordAction(this, std::move(a)); };
        panel->show();
        QTRY_VERIFY(!m->isScanning()); // the pass that opening the panel started
        panel->searchField()->setFocus();
    }
    QLineEdit* search() const { return panel->searchField(); }
    void key(int key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(search(), Qt::Key(key), modifiers);
    }
    // Sends one key press and tells whether the field saw it.
    bool reachesField(int key) {
        // A key event starts out accepted, so true means it was ignored, not consumed on the way.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(search(), &event);
        return !event.isAccepted();
    }

private:
    // Static, with the fixture as a parameter: the coroutine's frame keeps its own copy of the
    // pointer, independent of the calling lambda.
    static QCoro::Task<std::expected<void, DockerError>> recordAction(PanelFixture* self,
                                                                      DockerAction action) {
        self->dockerActions.append(action);
        if (self->dockerError) co_return std::unexpected(*self->dockerError);
        co_return std::expected<void, DockerError>{};
    }
};
