/*
 * Decides by the type a stored variant really holds, not by QVariant's lenient conversions; a
 * missing key gives an invalid variant, which ends in the default branch like a value of a wrong
 * type.
 */
#include "SettingsValues.h"

std::optional<bool> readBool(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A number is true unless it is zero, so a stored integer 2 reads as true while the text
        // "2" below reads as absent.
        return value.toLongLong() != 0;
    case QMetaType::QString: {
        // Settings files keep Booleans as text.
        const QString text = value.toString().trimmed().toLower();
        if (text == u"true" || text == u"1" || text == u"yes") return true;
        if (text == u"false" || text == u"0" || text == u"no") return false;
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<QStringList> readStringList(const QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    switch (value.typeId()) {
    case QMetaType::QStringList:
        return value.toStringList();
    case QMetaType::QString:
        // A one-element list comes back from a settings file as plain text.
        return QStringList{value.toString()};
    case QMetaType::QVariantList: {
        QStringList names;
        for (const QVariant& item : value.toList()) {
            // One element of another type rejects the whole list, so a caller never works with
            // part of it.
            if (item.typeId() != QMetaType::QString) return std::nullopt;
            names.append(item.toString());
        }
        return names;
    }
    default:
        return std::nullopt;
    }
}
