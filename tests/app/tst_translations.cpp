// The shipped catalogues: complete, and counting right in each language.
#include "terminal/Translations.h"

#include <QFile>
#include <QProcess>
#include <QTest>
#include <QTranslator>
#include <QXmlStreamReader>

namespace {
// The messages of a catalogue that have no finished translation, as "context: source".
QStringList unfinished(const QString& path) {
    QFile file(path);
    // A catalogue that can't be opened comes back as an entry of its own, so the caller's check
    // for an empty list fails with the reason instead of passing on nothing read.
    if (!file.open(QIODevice::ReadOnly)) return {path + ": cannot be read"};
    QStringList found;
    // Both outlive a turn of the loop: a context's name stands before its messages, and a
    // message's source before its translation, so at each translation they hold what belongs to
    // it.
    QString context, source;
    QXmlStreamReader xml(&file);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"name")
            context = xml.readElementText();
        else if (xml.name() == u"source")
            source = xml.readElementText();
        else if (xml.name() == u"translation") {
            // Read before the text, since readElementText moves the reader on to the closing tag,
            // where the attributes are gone. Any type counts as not finished, whatever its value.
            const bool marked = xml.attributes().hasAttribute("type");
            // Plain text, or the plural forms inside.
            const QString text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            if (marked || text.isEmpty()) found << context + ": " + source;
        }
    }
    // An XML error also ends the loop, so without this a catalogue cut off halfway would pass with
    // only its first half looked at.
    if (xml.hasError()) found << path + ": " + xml.errorString();
    return found;
}
} // namespace

class TestTranslations : public QObject {
    Q_OBJECT

private slots:
    // Every message of the German and French catalogues has a finished translation; the English one
    // holds every plural.
    void everyMessageIsTranslated_data() {
        // The code goes into both file names: "de" is looked up as tidewell_de.ts among the
        // sources and tidewell_de.qm in the program's resources.
        QTest::addColumn<QString>("language");
        QTest::newRow("German") << "de";
        QTest::newRow("French") << "fr";
        QTest::newRow("English plurals") << "en";
    }
    void everyMessageIsTranslated() {
        QFETCH(QString, language);
        const QStringList left = unfinished(QString(TRANSLATIONS_DIR "/tidewell_%1.ts").arg(language));
        QVERIFY2(left.isEmpty(), qPrintable(left.join('\n')));
        QTranslator translator;
        // The source catalogue being complete does not show that its compiled form is built in, so
        // that is loaded too, from the resources.
        QVERIFY(translator.load(":/i18n/tidewell_" + language + ".qm"));
        QVERIFY(!translator.isEmpty());
    }

    // Plural forms by each language's rule: French counts 0 as one, German as many.
    void pluralsFollowTheLanguage_data() {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("n");
        QTest::addColumn<QString>("text");
        QTest::newRow("de 0") << "de" << 0 << "0 lauschende Ports";
        QTest::newRow("de 1") << "de" << 1 << "1 lauschender Port";
        QTest::newRow("de 2") << "de" << 2 << "2 lauschende Ports";
        // 21 tells these rules from one that goes by the last digit, which would take the singular
        // here.
        QTest::newRow("de 21") << "de" << 21 << "21 lauschende Ports";
        QTest::newRow("fr 0") << "fr" << 0 << "0 port à l’écoute";
        QTest::newRow("fr 1") << "fr" << 1 << "1 port à l’écoute";
        QTest::newRow("fr 2") << "fr" << 2 << "2 ports à l’écoute";
        QTest::newRow("fr 21") << "fr" << 21 << "21 ports à l’écoute";
        QTest::newRow("en 0") << "en" << 0 << "0 listening ports";
        QTest::newRow("en 1") << "en" << 1 << "1 listening port";
        QTest::newRow("en 21") << "en" << 21 << "21 listening ports";
    }
    void pluralsFollowTheLanguage() {
        QFETCH(QString, language);
        QFETCH(int, n);
        QFETCH(QString, text);
        QTranslator translator;
        QVERIFY(translator.load(":/i18n/tidewell_" + language + ".qm"));
        // QTranslator only picks the form by n and leaves %n standing; tr() would put the number
        // in, so the test does it here. For German and 1 it gets "%n lauschender Port" and
        // compares "1 lauschender Port". Context and source text must match the catalogue's, or
        // the result is empty.
        QCOMPARE(translator.translate("RowTexts", "%n listening port(s)", nullptr, n)
                     .replace("%n", QString::number(n)),
                 text);
    }

    // The program speaks the session's language, chosen from the environment as a desktop sets it.
    void theProgramSpeaksTheSessionsLanguage_data() {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("LANG German") << "LANG"
                                     << "de_DE.UTF-8"
                                     << "Die Version zeigen und beenden.";
        QTest::newRow("LANGUAGE French") << "LANGUAGE"
                                         << "fr"
                                         << "Afficher la version, puis quitter.";
        QTest::newRow("C") << "LANG"
                           << "C"
                           << "Show the version, then exit.";
    }
    void theProgramSpeaksTheSessionsLanguage() {
        QFETCH(QString, variable);
        QFETCH(QString, value);
        QFETCH(QString, text);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Whatever the machine running the test has set must go first: an inherited LC_ALL, for
        // one, overrides LANG and would decide the row's outcome.
        for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"})
            env.remove(name);
        // With LANG set to English beside it, French help shows that LANGUAGE goes before LANG.
        if (variable == "LANGUAGE") env.insert("LANG", "en_US.UTF-8");
        env.insert(variable, value);
        QProcess program;
        program.setProcessEnvironment(env);
        program.start(TIDEWELL_BINARY, {"--help"});
        // Also false if the program could not be started, so the exit code below is that of a run
        // that took place.
        QVERIFY(program.waitForFinished(30000));
        QCOMPARE(program.exitCode(), 0);
        const QString help = QString::fromUtf8(program.readAllStandardOutput());
        QVERIFY2(help.contains(text), qPrintable(help));
    }
};

QTEST_GUILESS_MAIN(TestTranslations)
#include "tst_translations.moc"
