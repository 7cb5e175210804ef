/*
 * Turns launch at login on and off by writing or deleting one desktop entry, and keeps no state of
 * its own: the answer is read back from that file. request() compares the wish with isEnabled(),
 * calls setEnabled() on a difference, logs a failure and reads the file again. Writer and reader
 * both take the Exec value from execValue(programPath()), so their text must stay identical, or a
 * fresh entry would read as off.
 */
#include "LoginItem.h"

#include "DesktopEntries.h"
#include "discovery/ProcessTermination.h"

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
    // Quoting comes first, string escaping second: /opt/a$b becomes "/opt/a\$b" here and
    // "/opt/a\\$b" after the final replace. In the other order the backslashes added here would
    // stay single.
    for (const QChar c : program) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        if (c == u'%') quoted += u'%';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

QString programPath() {
    const QString self = QCoreApplication::applicationFilePath();
    if (QFileInfo(self).fileName() != u"tidewell-desktop") return self;
    return companionProgram(QStringLiteral("tidewell"), QStringLiteral(TIDEWELL_PROGRAM));
}

bool isEnabled() {
    QFile file(autostartPath());
    if (!file.open(QIODevice::ReadOnly)) return false;
    // An entry that starts another copy (a build folder's, one since removed) is not this program's
    // launch at login: the box reads unticked, and ticking it writes the entry afresh.
    const auto exec = execValue(programPath());
    bool startsThisProgram = false;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // Spaces are dropped only in this copy, so "Hidden = true" is recognised too. The Exec
        // comparison uses the line itself, since a path may contain spaces.
        const QByteArray setting = line.trimmed().replace(' ', "");
        if (setting == "Hidden=true") return false;
        if (setting.startsWith("Exec=") && exec)
            startsThisProgram = QString::fromUtf8(line.trimmed()) == QStringLiteral("Exec=") + *exec;
    }
    return startsThisProgram;
}

std::expected<void, QString> setEnabled(bool enabled) {
    const QString path = autostartPath();
    if (!enabled) {
        QFile file(path);
        // A file that does not exist already means off and counts as success.
        if (file.exists() && !file.remove()) return std::unexpected(file.errorString());
        return {};
    }
    if (!QDir().mkpath(QFileInfo(path).path()))
        return std::unexpected(QStringLiteral("cannot create %1").arg(QFileInfo(path).path()));
    const auto exec = execValue(programPath());
    if (!exec)
        return std::unexpected(QStringLiteral("the program's path cannot be written in a desktop entry"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return std::unexpected(file.errorString());
    // TryExec: once the program is gone (uninstalled, a build folder removed), the desktop skips the
    // entry instead of failing to start it at every login. A plain string value, unquoted.
    QString tryExec = programPath();
    tryExec.replace(u'\\', QStringLiteral("\\\\"));
    // Both values go into one arg() call: chained calls would also replace a "%2" that is part of
    // the path.
    const QString entry =
        QStringLiteral("[Desktop Entry]\nType=Application\nName=Tidewell\n"
                       "Comment=Shows every process listening on a local TCP port\n"
                       "TryExec=%1\nExec=%2\nIcon=tidewell\nTerminal=false\nX-GNOME-Autostart-enabled=true\n")
            .arg(tryExec, *exec);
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
    // Switching off when the entry starts another copy changes nothing, as isEnabled() is already
    // false.
    if (enabled != isEnabled())
        if (const auto result = setEnabled(enabled); !result) logFailure(result.error());
    return isEnabled();
}

} // namespace LoginItem
