#pragma once

#include "ui/PortRowView.h"

// The desktop a row talks to, recording what it was asked: http addresses have a handler, others not.
struct FakeDesktop {
    QList<QUrl> opened;
    QStringList revealed, folders;
    RowDesktop desktop() {
        return {[this](const QUrl& u) { opened.append(u); },
                [](const QUrl& u) { return u.scheme() == u"http"; },
                [this](const QString& p) { revealed.append(p); },
                [this](const QString& p) { folders.append(p); }};
    }
};
