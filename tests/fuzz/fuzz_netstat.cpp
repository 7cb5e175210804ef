// netstat's socket lines in both column layouts; the first byte chooses the layout.
#include "FuzzInput.h"
#include "discovery/SystemPortScanner.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const NetstatLayout layout = data[0] & 1 ? NetstatLayout::bsd : NetstatLayout::linux;
    const auto none = [](qint32) -> std::optional<QString> { return std::nullopt; };
    (void)parseNetstatOutput(fuzzText(data + 1, size - 1), none, none, layout);
    return 0;
}
