// What a probed port answers, and the same answer cut anywhere: once a prefix decides, the whole
// answer decides the same way.
#include "FuzzInput.h"
#include "services/HTTPProbe.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray whole = fuzzBytes(data, size);
    const auto verdict = HTTPProbe::readAnswer(whole);
    // Every cut of a short answer; a long one costs its length squared.
    if (whole.size() > 4096) return 0;
    for (qsizetype cut = 0; cut < whole.size(); ++cut) {
        const auto early = HTTPProbe::readAnswer(whole.left(cut));
        if (!early) continue;
        if (early != verdict) std::abort();
        break;
    }
    return 0;
}
