// Desktop entries, which any installed package or the user can write.
#include "FuzzInput.h"
#include "platform/DesktopEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    (void)sameTwice([&] {
        return parseDesktopEntry(bytes, QStringLiteral("/usr/share/applications/x.desktop"),
                                 QStringLiteral("de_DE"));
    });
    return 0;
}
