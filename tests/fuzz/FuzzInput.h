#pragma once

#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>

// The input as the parsers receive it from a tool or a file: bytes, and the text Qt decodes from them.
inline QByteArray fuzzBytes(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}
inline QString fuzzText(const uint8_t* data, size_t size) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
}

// A parser reads the same input the same way every time: nothing it remembers from one read changes
// the next. Traps on two different readings.
template <typename Parse> auto sameTwice(Parse parse) {
    auto first = parse();
    if (!(first == parse())) __builtin_trap();
    return first;
}
