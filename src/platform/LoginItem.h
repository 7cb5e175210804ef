#pragma once

#include <QString>
#include <expected>
#include <optional>

// Launch at login through XDG autostart: a copy of the program's desktop entry in the user's
// autostart folder. It is enabled when that file exists, is not marked Hidden=true, and starts this
// program (not another copy of it).
namespace LoginItem {

QString autostartPath();

// The Exec value that runs `program` with no arguments, quoted and escaped as desktop entries want
// (inside quotes a backslash before " ` $ \, "%%" for "%", then the backslashes of a string value
// doubled); nothing for a path that no desktop entry can hold (a line break).
std::optional<QString> execValue(const QString& program);
// The program a login starts: for the desktop's program, `tidewell`, which becomes it (beside it in a
// build folder, installed otherwise), as the entries written before it existed name; any other program
// itself.
QString programPath();
bool isEnabled();
std::expected<void, QString> setEnabled(bool enabled);

// Writes "LaunchAtLogin: {error}" to the system log.
void logFailure(const QString& error);

// Turns launch at login on or off as the user asked, a refusal written to the system log; answers what
// the system reports afterwards, so a refused request reads as not done.
bool request(bool enabled);

} // namespace LoginItem
