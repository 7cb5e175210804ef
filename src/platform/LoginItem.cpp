#include "LoginItem.h"

#include "DesktopEntries.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <syslog.h>

namespace LoginItem {

QString autostartPath() {
    return configFolders().first() + QStringLiteral("/autostart/tidewell.desktop");
}

std::optional<QString> execValue(const QString& program) {
    if (program.contains(u'\n') || program.contains(u'\r')) return std::nullopt;
    QString quoted;
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

bool isEnabled() {
    QFile file(autostartPath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.trimmed().replace(' ', "") == "Hidden=true") return false;
    return true;
}

std::expected<void, QString> setEnabled(bool enabled) {
    const QString path = autostartPath();
    if (!enabled) {
        QFile file(path);
        if (file.exists() && !file.remove()) return std::unexpected(file.errorString());
        return {};
    }
    if (!QDir().mkpath(QFileInfo(path).path()))
        return std::unexpected(QStringLiteral("cannot create %1").arg(QFileInfo(path).path()));
    const auto exec = execValue(QCoreApplication::applicationFilePath());
    if (!exec)
        return std::unexpected(QStringLiteral("the program's path cannot be written in a desktop entry"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return std::unexpected(file.errorString());
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Tidewell\n"
                       "Comment=Shows every process listening on a local TCP port\n"
                       "Exec=%1\nIcon=tidewell\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
            .arg(*exec);
    file.write(entry.toUtf8());
    if (!file.commit()) return std::unexpected(file.errorString());
    return {};
}

void logFailure(const QString& error) {
    openlog("tidewell", LOG_PID, LOG_USER);
    syslog(LOG_ERR, "LaunchAtLogin: %s", error.toUtf8().constData());
    closelog();
}

bool request(bool enabled) {
    if (enabled != isEnabled())
        if (const auto result = setEnabled(enabled); !result) logFailure(result.error());
    return isEnabled();
}

} // namespace LoginItem
