// The container listings: docker's JSON lines with the label and port texts inside them, podman's
// JSON array, the engine API's array, and a line of its event stream.
#include "FuzzInput.h"
#include "docker/ContainerListing.h"
#include "docker/EngineEvents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = fuzzText(data, size);
    (void)sameTwice([&] { return bindingMap(parseContainers(text)); });
    (void)sameTwice([&] { return bindingMap(parsePodmanContainers(text)); });
    (void)sameTwice([&] { return parseLabels(text); });
    (void)sameTwice([&] { return parsePorts(text); });
    (void)sameTwice([&] { return parsePortSpec(text); });
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)sameTwice([&] { return parseAPIContainers(bytes, ContainerEngine::docker, QStringLiteral("/s")); });
    (void)sameTwice([&] { return isContainerChange(bytes); });
    return 0;
}
