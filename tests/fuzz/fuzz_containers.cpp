// The container listings: docker's JSON lines with the label and port texts inside them, and podman's
// JSON array.
#include "FuzzInput.h"
#include "docker/ContainerListing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    (void)sameTwice([&] { return bindingMap(parseContainers(text)); });
    (void)sameTwice([&] { return bindingMap(parsePodmanContainers(text)); });
    (void)sameTwice([&] { return parseLabels(text); });
    (void)sameTwice([&] { return parsePorts(text); });
    (void)sameTwice([&] { return parsePortSpec(text); });
    return 0;
}
