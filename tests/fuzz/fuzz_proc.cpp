// The /proc files a scan and the process details read: stat, status and the argument area.
#include "FuzzInput.h"
#include "discovery/ProcessQueries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes = fuzzBytes(data, size);
    (void)sameTwice([&] { return parseStatFields(bytes); });
    (void)sameTwice([&] { return parseStatLine(bytes, 1'700'000'000, 100); });
    (void)sameTwice([&] { return parseStatusUID(bytes, 0); });
    (void)sameTwice([&] { return parseStatusUID(bytes, 1); });
    (void)sameTwice([&] { return parseArgumentArea(bytes); });
    return 0;
}
