// What a probed port answers.
#include "FuzzInput.h"
#include "services/HTTPProbe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    (void)HTTPProbe::readAnswer(fuzzBytes(data, size));
    return 0;
}
