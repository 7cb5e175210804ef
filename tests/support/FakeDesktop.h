#pragma once

#include "ui/PortRowView.h"

// The desktop a row talks to, recording what it was asked: http addresses have a handler, others not.
// An open fails with `openFailure` when one is set.
struct FakeDesktop {
    QList<QUrl> opened;
    QStringList revealed, folders;
    std::optional<QString> openFailure;
    RowDesktop desktop() {
        return {[this](const QUrl& u, std::function<void(QString)> failed) {
                    opened.append(u);
                    if (openFailure) failed(*openFailure);
                },
                [](const QUrl& u) { return u.scheme() == u"http"; },
                [this](const QString& p) { revealed.append(p); },
                [this](const QString& p) { folders.append(p); }};
    }
};
