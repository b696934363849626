// What "parlon translate" shows besides the translation: the progress line on a terminal,
// the text's rows and line ends given back around the component's result, and the service's
// languages as "parlon languages" reads them.

#include "languages_command.h"
#include "translate_command.h"

#include <QTest>

using namespace Qt::StringLiterals;
using TranslateCommand::ProgressLine;

class TranslateOutputTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void progressFitsTheTerminal_data()
    {
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("hasBar");
        QTest::newRow("narrow") << 24 << false;
        QTest::newRow("classic") << 80 << true;
        QTest::newRow("wide") << 240 << true;
    }
    void progressFitsTheTerminal()
    {
        QFETCH(int, columns);
        QFETCH(bool, hasBar);
        const ProgressLine line(
                TranslateCommand::rowsOf(QStringList(400, u"A row of about forty characters of text."_s).join(u'\n')));
        const QString status = u"Translating from English to Spanish, part 3 of 17, please wait a moment"_s;
        const QString shown = line.render(45, 4500, 10000, status, columns);
        QVERIFY2(shown.size() < columns, qPrintable(shown)); // the last column would wrap
        QVERIFY2(shown.contains(u" 45%  row 180 of 400"_s), qPrintable(shown));
        QCOMPARE(shown.startsWith(u'['), hasBar);
    }

    void rowsCounted_data()
    {
        QTest::addColumn<int>("characters");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("rows");
        // rows of 8, 0 and 18 characters: they end at 10, 12 and 32 with the line ends
        QTest::newRow("nothing sent") << 0 << 100 << 0;
        QTest::newRow("inside the first row") << 20 << 100 << 0;
        QTest::newRow("past the first two") << 40 << 100 << 2;
        QTest::newRow("all") << 100 << 100 << 3;
        QTest::newRow("nothing to send") << 0 << 0 << 0;
    }
    void rowsCounted()
    {
        QFETCH(int, characters);
        QFETCH(int, total);
        QFETCH(int, rows);
        // the empty row after the last line end is none of the text's
        const ProgressLine line(TranslateCommand::rowsOf(u"One row.\n\nAnd one more here.\n"_s));
        QCOMPARE(line.rowCount(), 3);
        QCOMPARE(line.rowsDone(characters, total), rows);
    }

    void rowsRestored_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("LF") << u"One\n\nTwo\n"_s;
        QTest::newRow("CR LF") << u"One\r\n\r\nTwo\r\n"_s;
        QTest::newRow("mixed") << u"One\r\n\nTwo\r\n\r\n"_s;
        QTest::newRow("no last line end") << u"\n\nOne\n\nTwo"_s;
        QTest::newRow("lone CR stays in its row") << u"One\rTwo\n\r\n\r\nThree\n"_s;
        QTest::newRow("one row") << u"One"_s;
        QTest::newRow("empty rows only") << u"\n\n\n"_s;
        QString many;
        for (int i = 0; i < 40000; ++i)
            many += i % 7 == 0 ? u"\n"_s : u"Row number %1 of a text long enough for several slices.\n"_s.arg(i);
        QTest::newRow("several slices") << many;
    }
    void rowsRestored()
    {
        QFETCH(QString, text);
        // The component's side: rows joined by CR LF, and every empty row answered as one space.
        const TranslateCommand::LineEnds source = TranslateCommand::rowsOf(text);
        const QString sent = TranslateCommand::componentText(text);
        QStringList rows = sent.split(u"\r\n"_s);
        QCOMPARE(rows.size(), source.rowCount());
        for (QString &row : rows)
            row = row.isEmpty() ? u" "_s : row.toUpper();
        const QString result = rows.join(u"\r\n"_s);

        const bool crLf = text.count(u"\r\n"_s) == text.count(u'\n') && text.contains(u'\n');
        const QString expected = (crLf ? text : QString(text).replace(u"\r\n"_s, u"\n"_s)).toUpper();
        QString written;
        int slices = 0;
        QVERIFY(TranslateCommand::restore(result, source, [&](QStringView slice) {
            written += slice;
            ++slices;
            return true;
        }));
        QCOMPARE(written, expected);
        QCOMPARE(TranslateCommand::restore(result, source), expected);
        QCOMPARE(slices > 1, expected.size() > 300 * 1024);

        // A failed write ends the pass.
        slices = 0;
        QVERIFY(!TranslateCommand::restore(result, source, [&](QStringView) { return ++slices, false; }));
        QCOMPARE(slices, 1);
    }

    void languagesFromTheHomePage()
    {
        const QByteArray page = "<h2>Languages</h2>\n<table><tr><th>From</th><th>To</th></tr>\n"
                                "<tr><td>English (en)</td><td>Catalan (ca), Spanish (es)</td></tr>\n"
                                "<tr><td>Norwegian (no)</td><td>Danish (da)</td></tr>\n"
                                "<tr><td>xx</td><td>Tom &amp; Jerry (tj)</td></tr>\n</table>\n";
        LanguagesCommand::ServiceLanguages languages;
        QVERIFY(LanguagesCommand::read(page, false, languages));
        QVERIFY(!languages.anyPair);
        QCOMPARE(languages.sources.size(), 3);
        QCOMPARE(languages.sources[0].language, (LanguagesCommand::Language{u"en"_s, u"English"_s}));
        QCOMPARE(languages.sources[0].targets,
                 (QList<LanguagesCommand::Language>{{u"ca"_s, u"Catalan"_s}, {u"es"_s, u"Spanish"_s}}));
        QCOMPARE(languages.sources[1].targets.value(0).code, u"da"_s);
        QCOMPARE(languages.sources[2].language, (LanguagesCommand::Language{u"xx"_s, u"xx"_s}));
        QCOMPARE(languages.sources[2].targets.value(0).name, u"Tom & Jerry"_s);
    }

    void languagesFromTheLanguagesRoute()
    {
        const QByteArray json = R"([{"code":"en","name":"English","targets":["en","es","ro"]},
                                    {"code":"es","name":"Spanish","targets":["en"]}])";
        LanguagesCommand::ServiceLanguages languages;
        QVERIFY(LanguagesCommand::read(json, true, languages));
        QCOMPARE(languages.sources.size(), 2);
        // a language is not its own target; a target without an entry keeps its code as name
        QCOMPARE(languages.sources[0].targets,
                 (QList<LanguagesCommand::Language>{{u"es"_s, u"Spanish"_s}, {u"ro"_s, u"ro"_s}}));
    }

    void languagesOfAnyPair()
    {
        LanguagesCommand::ServiceLanguages languages;
        QVERIFY(LanguagesCommand::read("<p>Any pair of languages is accepted.</p>", false, languages));
        QVERIFY(languages.anyPair);
    }

    void languagesNotTold_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("isJson");
        QTest::newRow("a page without the table") << "<html><body>Not found</body></html>"_ba << false;
        QTest::newRow("JSON that is no list") << R"({"error":"Not Found"})"_ba << true;
        QTest::newRow("broken JSON") << "[{"_ba << true;
    }
    void languagesNotTold()
    {
        QFETCH(QByteArray, body);
        QFETCH(bool, isJson);
        LanguagesCommand::ServiceLanguages languages;
        QVERIFY(!LanguagesCommand::read(body, isJson, languages));
    }
};

QTEST_GUILESS_MAIN(TranslateOutputTest)
#include "tst_translate_output.moc"
