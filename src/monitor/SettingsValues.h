#pragma once

#include <QSettings>
#include <QStringList>
#include <optional>

// Typed reads from the settings store. A value of the wrong type reads as absent, so a damaged entry
// falls back to its default instead of being taken for something else; nothing is written back.
std::optional<bool> readBool(const QSettings& settings, const QString& key);
std::optional<QStringList> readStringList(const QSettings& settings, const QString& key);
