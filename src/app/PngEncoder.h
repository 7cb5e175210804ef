#pragma once

#include <QByteArray>
#include <QImage>

// The snapshot's picture as PNG data: 8-bit RGBA, no chunk beyond the image's own. A panel is mostly
// flat colour, which deflate's fastest level on unfiltered rows packs smaller than libpng's adaptive
// filters at its default level do, at a third of the cost (docs/performance.md).
class PngEncoder {
public:
    // Empty when the image is null or deflate fails.
    static QByteArray encode(const QImage& image);
};
