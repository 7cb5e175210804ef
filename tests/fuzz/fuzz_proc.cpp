// The /proc files a scan and the process details read: stat, status and the argument area.
#include "FuzzInput.h"
#include "discovery/ProcessQueries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    (void)parseStatFields(bytes);
    (void)parseStatLine(bytes, 1'700'000'000, 100);
    (void)parseStatusUID(bytes, 0);
    (void)parseStatusUID(bytes, 1);
    (void)parseArgumentArea(bytes);
    return 0;
}
