// The settings file, as the monitor reads it at start: whatever is stored must never stop the program.
#include "FuzzInput.h"
#include "monitor/PortMonitor.h"

#include <QFile>
#include <QTemporaryDir>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.ini"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
    file.write(fuzzBytes(data, size));
    file.close();
    // Two programs starting on the same file read the same settings.
    (void)sameTwice([&] {
        PortMonitor monitor(std::make_unique<QSettings>(path, QSettings::IniFormat));
        return monitor.hiddenProcessNames();
    });
    return 0;
}
