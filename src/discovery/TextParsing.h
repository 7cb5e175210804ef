#pragma once

#include <QStringView>
#include <charconv>
#include <concepts>
#include <optional>

// Reads the whole text as a decimal integer of type T: digits only (a leading "-" for signed types),
// no blanks, no sign for unsigned types, and no value outside T's range.
template <std::integral T> std::optional<T> parseDecimal(QStringView text) {
    if (text.isEmpty() || text.size() > 24) return std::nullopt;
    char buffer[25];
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c == u'-' && i == 0 && std::signed_integral<T>)))
            return std::nullopt;
        buffer[i] = char(c);
    }
    T value{};
    const auto [end, error] = std::from_chars(buffer, buffer + text.size(), value);
    if (error != std::errc{} || end != buffer + text.size()) return std::nullopt;
    return value;
}

// Removes spaces and tabs, and nothing else, from both ends.
inline QStringView trimBlanks(QStringView text) {
    auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (!text.isEmpty() && blank(text.front()))
        text = text.mid(1);
    while (!text.isEmpty() && blank(text.back()))
        text.chop(1);
    return text;
}
