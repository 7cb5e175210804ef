#pragma once

#include "PortRowData.h"

#include <QUrl>

// One item of a row's context menu; an empty title is a divider.
struct RowMenuItem {
    QString title;
    std::function<void()> run;
};

// What the items of a row's menu do: the row's own actions.
struct RowCommands {
    std::function<void(const QUrl&)> open;
    std::function<void(const QString&)> copy;
    std::function<void(const QString&)> reveal;
    std::function<void(const QString&)> openFolder;
    std::function<void(bool force)> kill;
    std::function<void(const DockerAction&)> containerAction;
    std::function<void()> stopUnit;
};

// The items of a row's context menu, in order: the container's actions or the unit's stop, open and copy, the
// process's executable and folder, hiding it, and the kills (none for a port with nothing to end).
QList<RowMenuItem> rowMenuItems(const PortRowData& data, bool canOpen, const QString& homeDirectory,
                                const RowCommands& run);

// What "Copy" gives for a port that has no address of its own.
QString hostAndPort(const ListeningPort& port);
