#include "DesktopServices.h"

#include "DesktopEntries.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <pwd.h>
#include <unistd.h>

namespace DesktopServices {

void openURL(const QUrl& url) {
    QDesktopServices::openUrl(url);
}

bool canOpenURL(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    if (scheme == u"http" || scheme == u"https") return true;
    return !scheme.isEmpty() &&
           DesktopEntries::installed().handles(QStringLiteral("x-scheme-handler/") + scheme);
}

void reveal(const QString& path) {
    QDBusMessage call =
        QDBusMessage::createMethodCall("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                                       "org.freedesktop.FileManager1", "ShowItems");
    call << QStringList{QUrl::fromLocalFile(path).toString()} << QString();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() == QDBusMessage::ErrorMessage) openFolder(QFileInfo(path).absolutePath());
}

void openFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString currentUserName() {
    if (const passwd* entry = ::getpwuid(::geteuid())) return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}

} // namespace DesktopServices
