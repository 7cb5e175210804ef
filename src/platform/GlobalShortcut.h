#pragma once

#include <QDBusConnection>
#include <QKeySequence>
#include <QObject>
#include <QStringList>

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
    static const QKeySequence defaultKeys; // Meta+Alt+P

    explicit GlobalShortcut(QDBusConnection bus, QObject* parent = nullptr);

    // Asks the service, when it runs (it is never started for this), to bind the action; `bound` tells
    // which keys it gave, empty when none.
    void bind();

signals:
    void bound(const QKeySequence& keys);
    void pressed();

private slots:
    void onPressed(const QString& component, const QString& action, qlonglong timestamp);

private:
    QDBusConnection bus_;
};
