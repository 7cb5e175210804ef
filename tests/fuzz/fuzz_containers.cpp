// The container listings: docker's JSON lines with the label and port texts inside them, and podman's
// JSON array.
#include "FuzzInput.h"
#include "docker/ContainerListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    (void)bindingMap(parseContainers(text));
    (void)bindingMap(parsePodmanContainers(text));
    (void)parseLabels(text);
    (void)parsePorts(text);
    (void)parsePortSpec(text);
    return 0;
}
