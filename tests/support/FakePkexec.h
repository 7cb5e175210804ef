#pragma once

#include <QFile>
#include <QTemporaryFile>

// Tells the fake pkexec (tests/discovery/fake-pkexec) how to answer, and reads back the arguments it
// was started with.
struct PkexecMode {
    QTemporaryFile record;
    explicit PkexecMode(const char* mode) {
        record.open();
        qputenv("FAKE_PKEXEC_MODE", mode);
        qputenv("FAKE_PKEXEC_RECORD", record.fileName().toUtf8());
    }
    QString arguments() {
        QFile f(record.fileName());
        f.open(QIODevice::ReadOnly);
        return QString::fromUtf8(f.readAll());
    }
};
