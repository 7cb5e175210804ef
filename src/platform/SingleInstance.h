#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QVariantMap>

// One running copy per user session. The first owns the bus name org.tidewell.Tidewell and answers
// org.freedesktop.Application's Activate on /org/tidewell/Tidewell, as desktop applications do; a
// later start finds the name taken, asks its owner to show the panel and ends. So a launcher or a
// keyboard shortcut bound to `tidewell` opens the panel of the copy in the tray instead of starting a
// second one with a second tray item.
class SingleInstance : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")
public:
    static const QString serviceName;
    static const QString objectPath;

    enum class Claim {
        first,      // the name is ours: run, and show the panel when asked
        handedOver, // another copy runs and was asked to show its panel
        noAnswer,   // another copy holds the name but did not answer
        noBus,      // no session bus to ask, or it refused the name: run without the check
    };

    explicit SingleInstance(QDBusConnection bus, QObject* parent = nullptr);
    ~SingleInstance() override;

    Claim claim();
    // Why the last claim came to noAnswer, or to noBus on a bus that refused: empty when there was no bus.
    const QString& error() const { return error_; }

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);

signals:
    void activated();

private:
    QDBusConnection bus_;
    bool owned_ = false;
    QString error_;
};
