#pragma once

#include "PortRowView.h"
#include "monitor/PortMonitor.h"

#include <QHash>
#include <QPointer>
#include <QTimer>
#include <QWidget>

class CountBadge;
class QLabel;
class EmptyState;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class RefreshButton;
class SettingsMenu;

// The panel: title, count, refresh and settings, the search field that keeps the keyboard, an error
// line, and the list of rows or an empty state. It passes numbered requests down to the rows, which
// act when they are the selected one.
class QPushButton;

class PanelView : public QWidget {
    Q_OBJECT
public:
    explicit PanelView(PortMonitor& monitor, RowDesktop desktop = RowDesktop::system(),
                       QWidget* parent = nullptr);

    // A window of its own, exactly the panel's size, holding a panel over `monitor`.
    static std::unique_ptr<QWidget> inWindow(PortMonitor& monitor, Qt::WindowFlags flags,
                                             RowDesktop desktop = RowDesktop::system());

    // What the body of the panel shows: rows, or one of the states that say why there are none.
    enum class ListState { rows, scanning, failed, empty, noMatches };
    static ListState listState(bool finishedPass, bool failed, int totalCount, int visibleCount,
                               bool searchEmpty);

    static QString countBadgeText(int visibleCount, int totalCount, bool searching);
    static std::optional<QString> nextSelectionID(const std::optional<QString>& current, int delta,
                                                  const QStringList& ids);
    void moveSelection(int delta);

    const std::optional<QString>& selectedID() const { return selectedID_; }

    QLineEdit* searchField() const { return search_; }
    QScrollArea* list() const { return scroll_; }
    PortRowView* row(const QString& id) const { return rows_.value(id); }
    QStringList rowIDs() const { return rowOrder_; }
    CountBadge* countBadge() const { return badge_; }
    QString emptyStateTitle() const;
    QString emptyStateDescription() const;
    QWidget* errorLine() const { return errorLine_; }
    SettingsMenu* settingsMenu() const { return settings_; }
    // The line that carries announcements to screen readers.
    QLabel* announcementLine() const { return announcement_; }
    // The settings menu under the gear, opened from the keyboard too.
    void openSettingsMenu();
    // "Quit Tidewell" with Ctrl+Q, which works while the panel has the keyboard.
    QAction* quitAction() const { return quit_; }

signals:
    // The rows were brought up to date with the monitor: once per published change and per search.
    void reloaded();
    // Escape with no selection and no search: the window holding the panel may close.
    void dismissRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void paintEvent(QPaintEvent*) override;

private:
    friend class PanelKeys;
    void openSelectedRowMenu();
    static QCoro::Task<std::expected<void, DockerError>> containerAction(QPointer<PortMonitor> monitor,
                                                                         DockerAction action);
    static QCoro::Task<KillResult> killThrough(QPointer<PortMonitor> monitor, ListeningPort port, bool force);
    PortRowData rowData(const ListeningPort& port);
    PortRowView* selectedRow() const { return selectedID_ ? rows_.value(*selectedID_) : nullptr; }
    void reload();
    void refreshRows();
    void updateHeights();
    bool inSight(const QWidget* row) const;
    void setSelectedID(std::optional<QString> id);
    void updateHeader();
    void announceResult();

    PortMonitor& monitor_;
    ProcessPresenter presenter_;
    RowDesktop desktop_;
    QString result_;       // what the list says to a listener now
    QString spokenResult_; // what it last said
    QTimer typingPause_;   // runs while the user types into the search field
    std::optional<QString> selectedID_;
    qreal listContentHeight_ = 0;

    QLabel* title_;
    CountBadge* badge_;
    RefreshButton* refresh_;
    QToolButton* gear_;
    SettingsMenu* settings_;
    QLineEdit* search_;
    QAction* copyAddress_;
    QAction* quit_;
    QWidget* errorLine_;
    QLabel* errorText_;
    QLabel* announcement_;
    EmptyState* empty_;
    QScrollArea* scroll_;
    QWidget* rowsHost_;
    QVBoxLayout* rowsLayout_;
    QHash<QString, PortRowView*> rows_;
    QHash<PortRowView*, qsizetype> leaving_; // rows sliding out, with the place they had
    bool populated_ = false;                 // the first rows appear without a transition
    bool stale_ = false;                     // a pass published while the panel was closed
    bool heightsQueued_ = false;             // a row's change of height waits to be measured
    QStringList rowOrder_;
};
