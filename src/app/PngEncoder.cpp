#include "PngEncoder.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>
#include <zlib.h>

namespace {

void appendChunk(QByteArray& png, const char (&type)[5], const char* data, qsizetype size) {
    const qsizetype start = png.size();
    png.append(4, '\0');
    qToBigEndian<quint32>(quint32(size), png.data() + start);
    png.append(type, 4);
    png.append(data, size);
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.constData() + start + 4), uInt(4 + size));
    png.append(4, '\0');
    qToBigEndian<quint32>(quint32(crc), png.data() + png.size() - 4);
}

// Red, green, blue and alpha bytes in that order, the colours not premultiplied: PNG's own form. Qt
// spreads a conversion of 2¹⁷ pixels or more over its thread pool, whose threads cost a picture of a
// panel's size more to start than the conversion itself, so the picture is converted a strip at a time.
QImage rgbaStrip(const QImage& image, int top, int rows) {
    QImage part(image.constScanLine(top), image.width(), rows, image.bytesPerLine(), image.format());
    if (!image.colorTable().isEmpty()) part.setColorTable(image.colorTable());
    return part.convertToFormat(QImage::Format_RGBA8888);
}

// The rows deflated one at a time, so that a large picture needs no second copy of itself.
std::optional<QByteArray> deflatedRows(const QImage& image) {
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_SPEED) != Z_OK) return std::nullopt;
    // One row as PNG has it: filter type 0 (none), then the row's bytes. With deflate's fastest level,
    // the other filters only make flat rows less alike.
    std::vector<uchar> row(size_t(image.width()) * 4 + 1);
    const int stripRows = std::max(1, ((1 << 17) - 1) / image.width());
    QImage strip;
    QByteArray packed;
    uchar buffer[64 * 1024];
    int status = Z_OK;
    for (int y = 0; y < image.height() && status == Z_OK; ++y) {
        if (y % stripRows == 0) strip = rgbaStrip(image, y, std::min(stripRows, image.height() - y));
        if (strip.isNull()) break;
        row[0] = 0;
        std::memcpy(row.data() + 1, strip.constScanLine(y % stripRows), row.size() - 1);
        const bool last = y == image.height() - 1;
        stream.next_in = row.data();
        stream.avail_in = uInt(row.size());
        do {
            stream.next_out = buffer;
            stream.avail_out = sizeof buffer;
            status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            packed.append(reinterpret_cast<const char*>(buffer), qsizetype(sizeof buffer - stream.avail_out));
        } while (stream.avail_out == 0 && status == Z_OK);
    }
    deflateEnd(&stream);
    if (status != Z_STREAM_END) return std::nullopt;
    return packed;
}

} // namespace

QByteArray PngEncoder::encode(const QImage& image) {
    if (image.isNull()) return {};
    const auto idat = deflatedRows(image);
    if (!idat) return {};

    char header[13] = {};
    qToBigEndian<quint32>(quint32(image.width()), header);
    qToBigEndian<quint32>(quint32(image.height()), header + 4);
    header[8] = 8; // bits per sample
    header[9] = 6; // colour type: RGB with alpha; compression, filter method and interlace stay 0
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.reserve(8 + 25 + idat->size() + 12 + 12);
    appendChunk(png, "IHDR", header, sizeof header);
    // A chunk holds at most 2³¹ − 1 bytes; a decoder reads consecutive IDAT chunks as one stream.
    constexpr qsizetype chunkLimit = qsizetype(1) << 30;
    for (qsizetype at = 0; at < idat->size(); at += chunkLimit)
        appendChunk(png, "IDAT", idat->constData() + at, std::min(chunkLimit, idat->size() - at));
    appendChunk(png, "IEND", nullptr, 0);
    return png;
}
