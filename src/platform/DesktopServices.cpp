#include "DesktopServices.h"

#include "DesktopEntries.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <chrono>
#include <mutex>
#include <optional>
#include <pwd.h>
#include <unistd.h>

namespace DesktopServices {
namespace {
// The context these messages are translated in.
struct Messages {
    Q_DECLARE_TR_FUNCTIONS(DesktopServices)
};
} // namespace

void openURL(const QUrl& url, OpenFailed failed) {
    const QString address = url.toString(QUrl::FullyEncoded);
    const QString opener = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (opener.isEmpty()) {
        if (!QDesktopServices::openUrl(url))
            failed(Messages::tr("No application could open %1").arg(address));
        return;
    }
    // No pipes: the application xdg-open starts inherits them and may outlive this process object.
    auto* process = new QProcess(qApp);
    process->setProgram(opener);
    process->setArguments({address});
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::finished, process,
                     [process, failed, address](int code, QProcess::ExitStatus status) {
                         process->deleteLater();
                         if (status != QProcess::NormalExit)
                             failed(Messages::tr("xdg-open ended abnormally opening %1").arg(address));
                         else if (code != 0)
                             failed(xdgOpenFailure(code, address));
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [process, failed](QProcess::ProcessError error) {
                         if (error != QProcess::FailedToStart) return;
                         process->deleteLater();
                         failed(Messages::tr("xdg-open could not be launched"));
                     });
    process->start();
}

QString xdgOpenFailure(int exitCode, const QString& address) {
    // The exit statuses xdg-open documents.
    switch (exitCode) {
    case 3:
        return Messages::tr("No application could open %1").arg(address);
    case 4:
        return Messages::tr("The application for %1 failed to open it").arg(address);
    default:
        return Messages::tr("xdg-open failed with status %1 opening %2").arg(exitCode).arg(address);
    }
}

bool canOpenURL(const QUrl& url) {
    return canOpenURL(url, *DesktopEntries::installed());
}

bool canOpenURL(const QUrl& url, const DesktopEntries& applications) {
    const QString scheme = url.scheme().toLower();
    if (scheme.isEmpty()) return false;
    if (applications.handles(QStringLiteral("x-scheme-handler/") + scheme)) return true;
    const bool web = scheme == u"http" || scheme == u"https";
    return web && (!qEnvironmentVariableIsEmpty("BROWSER") || browserFallbackInstalled());
}

bool browserFallbackInstalled() {
    // Asked for every web row of every refresh: the PATH is searched again every 2 s at most.
    static std::mutex mutex;
    static bool installed = false;
    static std::optional<std::chrono::steady_clock::time_point> checked;
    std::lock_guard lock(mutex);
    const auto now = std::chrono::steady_clock::now();
    if (!checked || now - *checked >= std::chrono::seconds(2)) {
        checked = now;
        installed = !QStandardPaths::findExecutable(QStringLiteral("x-www-browser")).isEmpty();
    }
    return installed;
}

void reveal(const QString& path, std::function<void(const QString& folder)> fallback) {
    if (!fallback) fallback = [](const QString& folder) { openFolder(folder); };
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    // Asked without waiting: a file manager that is slow to start must not freeze the panel.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher, [watcher, path, fallback] {
        watcher->deleteLater();
        if (!watcher->isError()) return;
        // A file manager that did not answer in time may still show the file; opening the folder as well
        // would give two windows. Only one that cannot show it leaves the folder to be opened.
        const QDBusError::ErrorType error = watcher->error().type();
        if (error != QDBusError::NoReply && error != QDBusError::Timeout)
            fallback(QFileInfo(path).absolutePath());
    });
}

void openFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString currentUserName() {
    if (const passwd* entry = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace DesktopServices
