/*
 * Loads up to three catalogues and installs each one that loads, so a missing one simply leaves
 * its texts to the others or the source.
 */
#include "Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <utility>

void installTranslations() {
    static bool installed = false;
    if (std::exchange(installed, true)) return;
    // Installed last, looked in first: the session's language, then English's plural forms.
    static QTranslator english, local, qt;
    if (english.load(QStringLiteral(":/i18n/tidewell_en.qm"))) QCoreApplication::installTranslator(&english);
    const QLocale locale;
    // An English session already has its catalogue from above; a de_AT session tries names such as
    // tidewell_de_AT before tidewell_de.
    if (locale.language() != QLocale::English &&
        local.load(locale, QStringLiteral("tidewell"), QStringLiteral("_"), QStringLiteral(":/i18n")))
        QCoreApplication::installTranslator(&local);
    if (qt.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qt);
}
