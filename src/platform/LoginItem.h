#pragma once

#include <QString>
#include <expected>

// Launch at login through XDG autostart: a copy of the program's desktop entry in the user's
// autostart folder. It is enabled when that file exists and is not marked Hidden=true.
namespace LoginItem {

QString autostartPath();
bool isEnabled();
std::expected<void, QString> setEnabled(bool enabled);

// Writes "LaunchAtLogin: {error}" to the system log.
void logFailure(const QString& error);

} // namespace LoginItem
