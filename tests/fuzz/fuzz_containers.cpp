// The container listing: JSON lines, and the label and port texts inside them.
#include "FuzzInput.h"
#include "docker/ContainerListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    (void)bindingMap(parseContainers(text));
    (void)parseLabels(text);
    (void)parsePorts(text);
    (void)parsePortSpec(text);
    return 0;
}
