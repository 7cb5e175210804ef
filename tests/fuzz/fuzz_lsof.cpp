// lsof's field output, as the fallback scanner reads it.
#include "FuzzInput.h"
#include "discovery/LsofScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    for (const auto& port : sameTwice([&] { return parseLsofOutput(text); }))
        if (port.ipVersions == IPVersions()) __builtin_trap(); // every record has a version
    (void)sameTwice([&] { return parseLsofName(text); });
    return 0;
}
