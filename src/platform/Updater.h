#pragma once

#include <QObject>

// Update checks have no framework on this desktop (packages update through the system): a check can
// never start, and the automatic flag is only remembered in the settings.
class Updater : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates CONSTANT)
    Q_PROPERTY(bool automaticallyChecksForUpdates READ automaticallyChecksForUpdates WRITE
                   setAutomaticallyChecksForUpdates NOTIFY automaticallyChecksForUpdatesChanged)
public:
    static Updater& shared();

    bool canCheckForUpdates() const { return false; }
    bool automaticallyChecksForUpdates() const;
    void setAutomaticallyChecksForUpdates(bool enabled);
    void checkForUpdates() {}

signals:
    void automaticallyChecksForUpdatesChanged();

private:
    Updater() = default;
};
