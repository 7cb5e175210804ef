#pragma once

#include "RowActions.h"
#include "RowMenu.h"

#include <QCoroTask>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>

class ElidedLabel;
class KindChip;
class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVariantAnimation;
class Spinner;

// The desktop services a row uses; tests replace them.
struct RowDesktop {
    std::function<void(const QUrl&, std::function<void(QString)> failed)> openURL;
    std::function<bool(const QUrl&)> canOpenURL;
    std::function<void(const QString&)> reveal;
    std::function<void(const QString&)> openFolder;
    static RowDesktop system();
};

// One listening port in the panel's list: icon, name, where it runs, port and kind, the open-or-copy
// button and the kill (or container) control with its confirmation.
class PortRowView : public QWidget {
    Q_OBJECT
public:
    PortRowView(PortRowData data, RowDesktop desktop, QWidget* parent = nullptr);

    // New facts from the panel.
    void update(PortRowData data);
    const PortRowData& data() const { return data_; }

    void setTimings(RowTimings timings) { actions_.setTimings(timings); }

    const KillState& killState() const { return actions_.state(); }
    bool justCopied() const { return actions_.justCopied(); }
    bool canOpenService() const;
    // `fromKeyboard`: the menu was opened from the keyboard, and a kill's failure names the keys.
    QList<RowMenuItem> contextMenuItems(bool fromKeyboard = false);
    // The context menu, at a point on the screen; it does not wait for the choice. Opened from the
    // keyboard its first item is active, so a screen reader has one to speak.
    void showContextMenu(const QPoint& globalPosition, bool fromKeyboard = false);

    // What a screen reader says for the row: port, name, kind and where it runs, in that order; and
    // the details of its tooltip.
    QString accessibleRowName() const;
    QString accessibleRowDescription() const;

    // The row's arrival in the list and its leaving, after which `done` runs.
    void slideIn();
    void slideOut(std::function<void()> done);

    void openService();
    void copyToClipboard(const QString& text);
    void copyAddress();
    // Asks for confirmation: for a time, from the pointer; from the keyboard until it is confirmed or
    // ended (a listener may still be hearing the prompt when a time would have run out).
    void armConfirmation(bool force = false, bool fromKeyboard = false);
    void performKill(bool force, bool fromKeyboard = false);
    void performDockerAction(const DockerAction& action);
    void performUnitStop();
    // Ctrl+Backspace on the selected row: the first asks for confirmation, the second acts (the
    // container's action for a container row, unless forced); nothing while a kill runs.
    void killFromKeyboard(bool force);
    // The selection moved away, Escape was pressed or the panel closed: a confirmation asked for from
    // the keyboard ends.
    void endKeyboardConfirmation();

    // The parts tests and accessibility tools reach.
    QToolButton* openButton() const { return openButton_; }
    QWidget* killControl() const;

signals:
    // A sentence for listeners: a copy, the confirmation, the end of a kill.
    void announced(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    static QCoro::Task<> runKill(QPointer<PortRowView> row, PortRowData::OnKill onKill, bool force,
                                 bool fromKeyboard);
    static QCoro::Task<> runUnitStop(QPointer<PortRowView> row, PortRowData::OnStopUnit onStop, QString name);
    static QCoro::Task<> runDockerAction(QPointer<PortRowView> row, PortRowData::OnDocker onDocker,
                                         DockerAction action);
    void showFailure(QString message);
    void openURL(const QUrl& url);

    void actionsChanged(bool animated);
    void refresh();
    QPushButton* confirmButton();
    void nameConfirmButton();
    void animate();
    void applyOpacity();
    void onKillControlClicked();
    void onConfirmClicked();

    PortRowData data_;
    RowDesktop desktop_;
    RowActions actions_;
    Qt::KeyboardModifiers confirmModifiers_; // held during the click on "Confirm"
    bool clickedByPointer_ = true;           // the kill or confirm button was last pressed by a click
    bool isHovering_ = false;
    qreal dim_ = 1;      // 0.4 while a kill runs
    qreal dimFrom_ = 1;  // where the running spring started
    qreal presence_ = 1; // 0 → 1 while the row comes into the list, back to 0 as it goes
    int shift_ = 0;      // how far its drawing is shifted meanwhile

    QLabel* icon_;
    ElidedLabel* name_;
    ElidedLabel* subtitle_;
    QLabel* pid_;
    ElidedLabel* failure_;
    QLabel* networkBadge_;
    QLabel* portNumber_;
    KindChip* chip_;
    QToolButton* openButton_;
    QStackedWidget* killStack_;
    QToolButton* killButton_;
    QPushButton* confirmButton_ = nullptr; // built when the row is first armed
    Spinner* spinner_;
    QVariantAnimation* spring_;
    QVariantAnimation* transition_;
};
