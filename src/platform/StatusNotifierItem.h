#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QIcon>
#include <QObject>
#include <QPoint>

class QDBusServiceWatcher;
class QMenu;
class DBusMenu;

// One picture of an item's icon: (iiay), ARGB32 in network byte order.
struct SNIPixmap {
    int width = 0;
    int height = 0;
    QByteArray data;
};
// The tooltip: (sa(iiay)ss), icon name, pictures, title and text.
struct SNIToolTip {
    QString iconName;
    QList<SNIPixmap> pixmaps;
    QString title;
    QString text;
};

QDBusArgument& operator<<(QDBusArgument& argument, const SNIPixmap& pixmap);
const QDBusArgument& operator>>(const QDBusArgument& argument, SNIPixmap& pixmap);
QDBusArgument& operator<<(QDBusArgument& argument, const SNIToolTip& tip);
const QDBusArgument& operator>>(const QDBusArgument& argument, SNIToolTip& tip);
Q_DECLARE_METATYPE(SNIPixmap)
Q_DECLARE_METATYPE(SNIToolTip)

// A tray item that speaks the StatusNotifierItem protocol over the session bus itself, so that the
// position a host passes with Activate reaches the program (Qt's tray class drops it) and the program
// learns when a host comes and goes. The item's right-click menu is exported as dbusmenu.
class StatusNotifierItem : public QObject {
    Q_OBJECT
public:
    static const QString watcherService;
    // Whether a tray host's watcher owns its name on `bus` now.
    static bool watcherRunning(const QDBusConnection& bus);

    StatusNotifierItem(QMenu* menu, QDBusConnection bus = QDBusConnection::sessionBus(),
                       QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    // Whether a host shows the item now: a watcher took its registration and has a host.
    bool isShown() const { return shown_; }

    void setIcon(const QIcon& icon);
    void setToolTip(const QString& title, const QString& text);

    const QList<SNIPixmap>& pixmaps() const { return pixmaps_; }
    QString serviceName() const { return serviceName_; }
    QMenu* menu() const { return menu_; }

signals:
    void shownChanged(bool shown);
    // The host's click, at the screen position it gives (0, 0 when it gives none).
    void activated(QPoint position);
    void newIcon();
    void newToolTip();

private slots:
    void askForHost();

private:
    void registerWithWatcher();
    void setShown(bool shown);

    QDBusConnection bus_;
    QMenu* menu_;
    QString serviceName_;
    QDBusServiceWatcher* watcher_;
    QList<SNIPixmap> pixmaps_;
    SNIToolTip toolTip_;
    bool shown_ = false;
    friend class StatusNotifierItemAdaptor;
};

// The item's D-Bus face, org.kde.StatusNotifierItem.
class StatusNotifierItemAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ category)
    Q_PROPERTY(QString Id READ id)
    Q_PROPERTY(QString Title READ title)
    Q_PROPERTY(QString Status READ status)
    Q_PROPERTY(int WindowId READ windowId)
    Q_PROPERTY(QString IconName READ iconName)
    Q_PROPERTY(QList<SNIPixmap> IconPixmap READ iconPixmap)
    Q_PROPERTY(QString OverlayIconName READ iconName)
    Q_PROPERTY(QList<SNIPixmap> OverlayIconPixmap READ noPixmaps)
    Q_PROPERTY(QString AttentionIconName READ iconName)
    Q_PROPERTY(QList<SNIPixmap> AttentionIconPixmap READ noPixmaps)
    Q_PROPERTY(SNIToolTip ToolTip READ toolTip)
    Q_PROPERTY(bool ItemIsMenu READ itemIsMenu)
    Q_PROPERTY(QDBusObjectPath Menu READ menu)

public:
    explicit StatusNotifierItemAdaptor(StatusNotifierItem* item);

    QString category() const { return QStringLiteral("ApplicationStatus"); }
    QString id() const { return QStringLiteral("tidewell"); }
    QString title() const { return QStringLiteral("Tidewell"); }
    QString status() const { return QStringLiteral("Active"); }
    int windowId() const { return 0; }
    QString iconName() const { return {}; }
    QList<SNIPixmap> iconPixmap() const { return item_->pixmaps_; }
    QList<SNIPixmap> noPixmaps() const { return {}; }
    SNIToolTip toolTip() const { return item_->toolTip_; }
    bool itemIsMenu() const { return false; }
    QDBusObjectPath menu() const { return QDBusObjectPath(QStringLiteral("/MenuBar")); }

public slots:
    void Activate(int x, int y);
    void SecondaryActivate(int x, int y);
    void ContextMenu(int x, int y);
    void Scroll(int delta, const QString& orientation);

signals:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

private:
    StatusNotifierItem* item_;
};
