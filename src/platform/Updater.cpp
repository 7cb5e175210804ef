/*
 * Keeps the automatic-check flag in the settings and reads it afresh on each call, with no copy in
 * memory.
 */
#include "Updater.h"

#include "SettingsValues.h"

#include <QSettings>

namespace {
const QString automaticKey = QStringLiteral("automaticallyChecksForUpdates");
} // namespace

Updater& Updater::shared() {
    static Updater* updater = new Updater;
    return *updater;
}

bool Updater::automaticallyChecksForUpdates() const {
    const QSettings settings(QStringLiteral("Tidewell"), QStringLiteral("Tidewell"));
    return readBool(settings, automaticKey).value_or(false);
}

void Updater::setAutomaticallyChecksForUpdates(bool enabled) {
    // When readBool gives nothing the flag counts as off, so turning it off then writes and emits
    // nothing.
    if (enabled == automaticallyChecksForUpdates()) return;
    QSettings(QStringLiteral("Tidewell"), QStringLiteral("Tidewell")).setValue(automaticKey, enabled);
    emit automaticallyChecksForUpdatesChanged();
}
