/*
 * Drives a PortMonitor through whole scan passes, with its scan and container listing replaceable
 * by test code, and checks the resulting rows, error text, flags, signals and stored settings. A
 * test builds a fixture and a scripted scanner, takes a monitor from the fixture, and runs passes
 * to their end with QCoro::waitFor, which keeps the event loop turning meanwhile. Scripted answers
 * are used up in order, one per pass, and the last one serves any further passes. Signal spies are
 * mostly attached after a first pass, so that their counts cover only the pass under test.
 */
#include "MonitorFixture.h"
#include "discovery/LsofScanner.h"
#include "support/Script.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

// Qt Test runs the private slots as tests, so runTool is declared outside that section.
class TestPortMonitor : public QObject {
    Q_OBJECT
    static QCoro::Task<PortMonitor::ScanPortsResult> runTool(QString tool);

private slots:
    void emptyStoreGivesTheDefaults() {
        MonitorFixture f;
        FakeScanner scanner;
        const auto m = f.monitor(scanner);
        QCOMPARE(m->showSystemPorts(), false);
        QCOMPARE(m->hideSystemServices(), true);
        QVERIFY(m->hiddenProcessNames().isEmpty());
        QVERIFY(m->ports().isEmpty());
        QVERIFY(!m->lastError());
        QVERIFY(!m->isScanning());
        QVERIFY(!m->hasScannedOnce());
        // Building a monitor on defaults must not create the settings file.
        QVERIFY(!QFile::exists(f.settingsPath));
    }

    // Supplies the rows for storedSettingsAreRead, which fetches the columns by these names. The
    // hidden lists are written in sorted order because the test sorts what it reads.
    void storedSettingsAreRead_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("showSystem");
        QTest::addColumn<bool>("hideServices");
        QTest::addColumn<QStringList>("hidden");

        QTest::newRow("written by Tidewell")
            << "[General]\nshowSystemPorts=true\nhideMacOSServices=false\nhiddenProcessNames=ruby, node\n"
            << true << false << QStringList{"node", "ruby"};
        QTest::newRow("one hidden name") << "[General]\nhiddenProcessNames=postgres\n"
                                         << false << true << QStringList{"postgres"};
        // The two adjacent literals join into one entry, "@Rect(1 2 3 4)", which QSettings decodes
        // as a rectangle and not as text. All three settings must fall back to the defaults:
        // false, true and no names. A plain QVariant::toBool would turn "perhaps" into true.
        QTest::newRow("unreadable values count as absent")
            << "[General]\nshowSystemPorts=perhaps\nhideMacOSServices=@Variant(garbage)\nhiddenProcessNames=@"
               "Rect(1 2 3 4)\n"
            << false << true << QStringList{};
        // The default here is true, so false proves that the word was understood and not treated
        // as absent. QVariant::toBool alone would read "no" as true.
        QTest::newRow("hideMacOSServices as a word") << "[General]\nhideMacOSServices=no\n"
                                                     << false << false << QStringList{};
    }
    void storedSettingsAreRead() {
        QFETCH(QString, file);
        QFETCH(bool, showSystem);
        QFETCH(bool, hideServices);
        QFETCH(QStringList, hidden);
        MonitorFixture f;
        {
            // The inner scope closes the file, and so flushes it, before the monitor reads it.
            QFile out(f.settingsPath);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(file.toUtf8());
        }
        FakeScanner scanner;
        {
            // This scope destroys the monitor before the file is compared, so a write made on
            // destruction would show up too.
            const auto m = f.monitor(scanner);
            QCOMPARE(m->showSystemPorts(), showSystem);
            QCOMPARE(m->hideSystemServices(), hideServices);
            QStringList names = m->hiddenProcessNames().values();
            names.sort();
            QCOMPARE(names, hidden);
        }
        // Reading never rewrites the store, not even a damaged entry.
        QFile in(f.settingsPath);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(in.readAll()), file);
    }

    void filterSettersWriteTheStoreAndForgetTheFirstPass() {
        MonitorFixture f;
        FakeScanner scanner;
        const auto m = f.monitor(scanner);
        QCoro::waitFor(m->scan());
        QVERIFY(m->hasScannedOnce());

        QSignalSpy changed(m.get(), &PortMonitor::showSystemPortsChanged);
        m->setShowSystemPorts(false); // same value: nothing at all
        QCOMPARE(changed.count(), 0);
        QVERIFY(m->hasScannedOnce());

        m->setShowSystemPorts(true);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!m->hasScannedOnce());
        // Sets the flag again, so that the next check shows the second setter clearing it and not
        // a leftover from the first.
        QCoro::waitFor(m->scan());
        m->setHideSystemServices(false);
        QVERIFY(!m->hasScannedOnce());

        const auto store = f.settings();
        QCOMPARE(store->value("showSystemPorts").toBool(), true);
        // The stored key keeps the name hideMacOSServices although the setter speaks of system
        // services; renaming the key would lose existing settings.
        QCOMPARE(store->value("hideMacOSServices").toBool(), false);
    }

    void successfulPassPublishesTheScannedPorts() {
        MonitorFixture f;
        FakeScanner scanner;
        // Two entries share 80 and both must survive. The lists are compared in order, and the
        // first numbers run 10, 20, 5, so sorting by them would fail the test.
        const QList<ListeningPort> ports{makePort(10, 80), makePort(20, 80), makePort(5, 443)};
        scanner.answers = {ports};
        const auto m = f.monitor(scanner);
        QSignalSpy scanning(m.get(), &PortMonitor::isScanningChanged);
        QCoro::waitFor(m->scan());
        QCOMPARE(m->ports(), ports);
        QVERIFY(m->hasScannedOnce());
        QVERIFY(!m->isScanning());
        // One signal when the pass starts and one when it ends.
        QCOMPARE(scanning.count(), 2);
    }

    // A failed pass ends only after the container listing it started beside the scan: passes never
    // pile up listings.
    void failedPassAwaitsItsContainerListing() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {QList<ListeningPort>{makePort(1873, 6379, "docker-proxy")},
                           std::unexpected(ScanError{"boom"})};
        const auto m = f.monitor(scanner);
        // Static, so the lambda needs no captures. Its body is a coroutine, and captures would
        // live in the closure object, not in the coroutine's own frame.
        static int running = 0, most = 0, listings = 0;
        m->scanDocker = []() -> QCoro::Task<QList<DockerContainer>> {
            ++listings;
            most = std::max(most, ++running);
            // Holds the listing open so that a pass returning without waiting for it would leave
            // running at 1.
            co_await QCoro::sleepFor(std::chrono::milliseconds(300));
            --running;
            co_return QList<DockerContainer>{};
        };
        QCoro::waitFor(m->scan());
        for (int i = 0; i < 3; ++i) {
            QCoro::waitFor(m->scan());
            QCOMPARE(m->lastError(), std::optional<QString>("lsof failed: boom"));
            QCOMPARE(running, 0);
        }
        // One listing for the successful pass and one for each of the three failed ones.
        QCOMPARE(listings, 4);
        QCOMPARE(most, 1);
    }

    void failedPassKeepsTheRowsAndShowsTheError() {
        MonitorFixture f;
        FakeScanner scanner;
        const QList<ListeningPort> ports{makePort(1, 3000)};
        // The passes go rows, failure, empty success. The last differs from the failure: an empty
        // answer does clear the rows.
        scanner.answers = {ports, std::unexpected(ScanError{"boom"}), QList<ListeningPort>{}};
        const auto m = f.monitor(scanner);

        QCoro::waitFor(m->scan());
        QSignalSpy portsChanged(m.get(), &PortMonitor::portsChanged);
        QCoro::waitFor(m->scan());
        QCOMPARE(m->lastError(), std::optional<QString>("lsof failed: boom"));
        QCOMPARE(m->ports(), ports);
        QCOMPARE(portsChanged.count(), 0);
        QVERIFY(!m->isScanning());
        QVERIFY(m->hasScannedOnce());

        QCoro::waitFor(m->scan());
        QVERIFY(!m->lastError());
        QVERIFY(m->ports().isEmpty());
    }

    // A kill or a container action asks for a rescan while a loop pass runs: that pass cannot have seen
    // the change, so one more follows it, however many requests came, and each request waits for it.
    void requestsDuringAPassGiveOneFollowUpPass() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.delay = std::chrono::milliseconds(200);
        scanner.answers = {QList<ListeningPort>{makePort(1, 3000)}, QList<ListeningPort>{}};
        const auto m = f.monitor(scanner);

        // A QCoro task starts at once and runs to its first suspension, so the monitor is already
        // scanning when scan() returns.
        auto first = m->scan();
        QVERIFY(m->isScanning());
        auto second = m->scan();
        auto third = m->scan();
        QVERIFY(!second.isReady());
        QCoro::waitFor(second);
        // The follow-up pass has ended by the time the request returns, and saw the killed port gone.
        QCOMPARE(scanner.calls, 2);
        QVERIFY(m->ports().isEmpty());
        QCoro::waitFor(third);
        QCoro::waitFor(first);
        // Three requests cost two passes: the first ran its own, and the second and third shared
        // the follow-up.
        QCOMPARE(scanner.calls, 2);
        QVERIFY(!m->isScanning());
    }

    // A scanner that never answers must not stop the monitor: the pass is abandoned at its bound with an
    // error on view, the old rows stay, and the next pass runs.
    void aPassPastItsBoundIsAbandoned() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {QList<ListeningPort>{makePort(1, 3000)}, QList<ListeningPort>{makePort(2, 4000)},
                           QList<ListeningPort>{makePort(3, 5000)}};
        const auto m = f.monitor(scanner);
        m->passBound = std::chrono::milliseconds(1000);
        QCoro::waitFor(m->scan());

        // Far longer than the one-second bound, so only the bound can end this pass.
        scanner.delay = std::chrono::hours(1);
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(m->scan());
        // Not a moment before the bound (a coarse timer may fire 5 % early).
        QVERIFY2(clock.elapsed() >= 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m->isScanning());
        QVERIFY(m->lastError());
        QVERIFY(m->lastError()->contains("did not finish"));
        QCOMPARE(m->ports(), QList<ListeningPort>{makePort(1, 3000)});

        scanner.delay = std::chrono::milliseconds(0);
        QCoro::waitFor(m->scan());
        QVERIFY(!m->lastError());
        // The abandoned pass had already taken the second answer, so this one gets the third, and
        // port 4000 never appears in the rows.
        QCOMPARE(m->ports(), QList<ListeningPort>{makePort(3, 5000)});
    }

    // The main scan's tool is a wrapper script whose program never ends: the pass still ends at the
    // tool's time-out with the error on view, and the next pass runs.
    void hangingToolEndsThePassWithAnError() {
        QTemporaryDir dir;
        const QString tool = writeScript(dir.filePath("lsof"), "sleep 3600");
        QVERIFY(!tool.isEmpty());

        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {QList<ListeningPort>{makePort(1, 3000)}};
        const auto m = f.monitor(scanner);
        // Only this operation is replaced; the scripted answer stays unused until the fake is put
        // back below.
        m->scanPorts = [tool] { return runTool(tool); };
        QElapsedTimer clock;
        clock.start();
        QCoro::waitFor(m->scan());
        QCOMPARE(m->lastError(), std::optional<QString>("lsof failed: timed out"));
        // The limit is 6000 ms against a script that sleeps for 3600 s, so the pass cannot have
        // waited for the script to end.
        QVERIFY2(clock.elapsed() < 1000 + 3000 + 2000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!m->isScanning());

        m->scanPorts = scanner.operation();
        QCoro::waitFor(m->scan());
        QVERIFY(!m->lastError());
        QCOMPARE(m->ports().size(), 1);
    }

    // A view reading the monitor inside any change signal sees the whole new pass, and hears of it once.
    void aPassIsPublishedWhole() {
        MonitorFixture f;
        FakeScanner scanner;
        FakeOutside outside;
        const auto m = f.monitor(scanner, outside);
        QCoro::waitFor(m->scan());
        scanner.answers = {QList<ListeningPort>{makePort(1, 5432, "postgres"), makePort(2, 6379, "redis")}};

        QStringList seen;
        // Looks up each row's service while the signal is being delivered. If the rows were
        // announced before the services were stored, this would record "unknown".
        auto look = [&] {
            for (const auto& port : m->ports())
                seen << (m->services().contains(port.id()) ? "known" : "unknown");
        };
        connect(m.get(), &PortMonitor::portsChanged, this, look);
        QSignalSpy published(m.get(), &PortMonitor::published);
        QCoro::waitFor(m->scan());
        // Two rows seen in one signal give two entries; a second portsChanged would give four.
        QCOMPARE(seen, (QStringList{"known", "known"}));
        QCOMPARE(published.count(), 1);
    }

    void equalPassesSignalNothing() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.answers = {QList<ListeningPort>{makePort(1, 3000), makePort(2, 5432, "postgres")}};
        const auto m = f.monitor(scanner);
        QCoro::waitFor(m->scan());

        QSignalSpy ports(m.get(), &PortMonitor::portsChanged);
        QSignalSpy error(m.get(), &PortMonitor::lastErrorChanged);
        QSignalSpy once(m.get(), &PortMonitor::hasScannedOnceChanged);
        // The single answer is served again, so this pass finds the same rows, no error and the
        // flag already set.
        QCoro::waitFor(m->scan());
        QCOMPARE(ports.count(), 0);
        QCOMPARE(error.count(), 0);
        QCOMPARE(once.count(), 0);
    }

    void monitorDestroyedDuringAPass() {
        MonitorFixture f;
        FakeScanner scanner;
        scanner.delay = std::chrono::milliseconds(100);
        auto m = f.monitor(scanner);
        // The task is held outside the monitor, so it can still be awaited after the reset. The
        // scanner is declared first and outlives both.
        auto pass = m->scan();
        m.reset();
        QCoro::waitFor(pass); // resumes after the monitor is gone and ends quietly
        // The scanner's operation ran to its end and was not dropped along with the monitor.
        QCOMPARE(scanner.finished, 1);
    }
};

// Runs a real process and passes the outcome through interpretLsofRun, so the test sees the error
// text that function produces. The path is taken by value because the coroutine is still suspended
// after its caller has returned. The final argument is the time-out that ends the hanging script.
QCoro::Task<PortMonitor::ScanPortsResult> TestPortMonitor::runTool(QString tool) {
    const auto run = co_await Subprocess::run(tool, {}, std::nullopt, std::nullopt, 1);
    co_return interpretLsofRun(run);
}

// Provides a QCoreApplication without a GUI, whose event loop the waits and timers need. The moc
// output is included below because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestPortMonitor)
#include "tst_portmonitor.moc"
