#include "platform/DesktopServices.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QTest>

namespace {
// A file manager on the private bus: records what it is asked to show, and answers or stays silent.
class FileManager : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
    bool answers = true;

public slots:
    void ShowItems(const QStringList& uris, const QString&, const QDBusMessage& message) {
        shown += uris;
        if (!answers) message.setDelayedReply(true); // never replied to: the caller's wait runs out
    }
};
} // namespace

class TestReveal : public QObject {
    Q_OBJECT
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "file-manager");
    FileManager manager;

    void run(bool present, bool answers) {
        manager.answers = answers;
        manager.shown.clear();
        if (present) {
            QVERIFY(bus.registerObject("/org/freedesktop/FileManager1", &manager,
                                       QDBusConnection::ExportAllSlots));
            QVERIFY(bus.registerService("org.freedesktop.FileManager1"));
        } else {
            bus.unregisterService("org.freedesktop.FileManager1");
            bus.unregisterObject("/org/freedesktop/FileManager1");
        }
    }

private slots:
    // Revealing never waits for the file manager; the folder is opened only when no file manager can
    // show the file, never beside one that is slow to answer (two windows).
    void reveal_data() {
        QTest::addColumn<bool>("present");
        QTest::addColumn<bool>("answers");
        QTest::addColumn<bool>("folderOpened");
        QTest::newRow("file manager shows it") << true << true << false;
        QTest::newRow("no file manager") << false << false << true;
        QTest::newRow("file manager silent") << true << false << false;
    }
    void reveal() {
        QFETCH(bool, present);
        QFETCH(bool, answers);
        QFETCH(bool, folderOpened);
        run(present, answers);
        QStringList opened;
        DesktopServices::reveal("/srv/app/server.js", [&opened](const QString& folder) { opened << folder; });
        // The file manager is served by this very thread: had reveal waited for its answer, the call would
        // have reached it meanwhile.
        QVERIFY2(manager.shown.isEmpty(), "reveal waited for the file manager");
        if (present) QTRY_COMPARE(manager.shown, QStringList{"file:///srv/app/server.js"});
        if (folderOpened) {
            QTRY_COMPARE(opened, QStringList{"/srv/app"});
            return;
        }
        // Nothing opens beside a file manager, even past the call's own time-out (5 s) when it is silent.
        QTest::qWait(answers ? 300 : 6000);
        QCOMPARE(opened, QStringList{});
    }
};

QTEST_MAIN(TestReveal)
#include "tst_reveal.moc"
