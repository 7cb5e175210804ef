#pragma once

#include <QDBusConnection>
#include <QKeySequence>
#include <QObject>
#include <QStringList>
#include <optional>

class QDBusServiceWatcher;

// A default keyboard shortcut that opens the panel from anywhere, where the desktop offers one to
// programs: KDE Plasma's shortcut service (org.kde.kglobalaccel). The service keeps the user's own
// choice, made in System Settings → Shortcuts, over the default; a key another program holds is left
// to it. Elsewhere nothing is bound: GNOME, sway and the rest bind the command `tidewell` themselves.
class GlobalShortcut : public QObject {
    Q_OBJECT
public:
    static const QString serviceName; // org.kde.kglobalaccel
    // Component and action, with the names System Settings shows for them.
    static QStringList actionId();
    // Free on a stock Plasma 5.27 and 6: Plasma's own shell holds Meta+Alt+P (cycle panels), Meta+Alt+K
    // (keyboard layout), Meta+Alt+S (screen reader), Meta+Alt+R (screen recording) and the arrows.
    static const QKeySequence defaultKeys; // Meta+Alt+O

    // Binds the action whenever the service has an owner on `bus`: now, and each time it comes back
    // (a restart of kwin or plasmashell restarts it with them). The service is never started for this.
    explicit GlobalShortcut(QDBusConnection bus, QObject* parent = nullptr);

    // The keys the service gave: none known while it does not run, an empty sequence when it runs and
    // gave none (another program holds the default, or the user cleared it).
    std::optional<QKeySequence> keys() const { return keys_; }

signals:
    void keysChanged();
    void pressed();

private slots:
    void onPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    void bind();
    void setKeys(std::optional<QKeySequence> keys);

    QDBusConnection bus_;
    QDBusServiceWatcher* watcher_;
    std::optional<QKeySequence> keys_;
};
