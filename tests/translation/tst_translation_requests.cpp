// SPDX-License-Identifier: MIT
// Row selection, tokens, chunks, request addresses, reassembly and the detection sample,
// without the component.

#include "translation/translation_requests.h"

#include "text/encodings.h"

#include <QRandomGenerator>
#include <QTest>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace Parlon::Translation;

namespace {

// The component's URL query encoding, as request building takes it.
void encode(QStringView text, QString &out)
{
    out += Parlon::Encodings::encodeUniUrl(text);
}

const QString kBase = u"http://127.0.0.1:1/ajax/services/language/translate?v=1.0&langpair=en%7Csv&q="_s;

RowSelection selected(const QString &text)
{
    RowSelection rows;
    rows.select(text);
    return rows;
}

RequestPlan planned(const QString &text, const QString &base = kBase, int maxUri = 2048)
{
    RequestPlan plan;
    buildRequests(selected(text), base, maxUri, encode, plan);
    return plan;
}

QStringList addressesOf(const RequestPlan &plan)
{
    QStringList addresses;
    for (const QByteArray &address : plan.addresses)
        addresses << QString::fromUtf8(address);
    return addresses;
}

QStringList chunksOf(const RequestPlan &plan, const QString &base)
{
    QStringList chunks;
    for (const QString &address : addressesOf(plan)) {
        Q_ASSERT(address.startsWith(base));
        chunks << address.mid(base.size());
    }
    return chunks;
}

} // namespace

class TranslationRequestsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void translatableRows_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<bool>("sent");
        QTest::newRow("words") << u"Hello world"_s << true;
        QTest::newRow("spaces only") << u"   "_s << false;
        QTest::newRow("time code") << u"00:00:01,000 --> 00:00:04,000"_s << false;
        QTest::newRow("arrow at 13th character") << u"12:00:01,000 --> x"_s << false;
        QTest::newRow("arrow elsewhere") << u"a --> b"_s << true;
        QTest::newRow("first arrow decides") << u"a --> b  00:00:01,000 --> x"_s << true;
        QTest::newRow("sequence number") << u"12"_s << false;
        QTest::newRow("negative decimal") << u"-3.5"_s << false;
        QTest::newRow("exponent") << u"1e3"_s << false;
        QTest::newRow("number with spaces") << u"  42 "_s << false;
        QTest::newRow("number then word") << u"12 apples"_s << true;
        QTest::newRow("nan is a word") << u"Nan"_s << true;
        QTest::newRow("inf is a word") << u"-inf"_s << true;
        QTest::newRow("lone point") << u"."_s << true;
        QTest::newRow("tab only") << u"\t"_s << true;
    }

    void translatableRows()
    {
        QFETCH(QString, row);
        QFETCH(bool, sent);
        QString inPlace = row;
        QCOMPARE(isTranslatableRow(inPlace), sent);
        QCOMPARE(inPlace, row);
        QCOMPARE(isTranslatableRow(QStringView(row)), sent);
    }

    void emptyRowBecomesASpace()
    {
        QString row;
        QVERIFY(!isTranslatableRow(row));
        QCOMPARE(row, u" "_s);
    }

    void rowsSplitAtCrLfOnly()
    {
        const RowSelection rows = selected(u"a\rb\r\nc\nd\r\n"_s);
        QCOMPARE(rows.rowCount(), 3);
        QCOMPARE(rows.rowText(0), u"a\rb");
        QCOMPARE(rows.rowText(1), u"c\nd");
        QCOMPARE(rows.rowText(2), u"");
        QCOMPARE(rows.unsentText(2), u" ");
        QCOMPARE(rows.sentRowCount(), 2);
    }

    void requestAddressOfTwoRows()
    {
        const RequestPlan plan = planned(u"Hello world\r\nGood day"_s);
        QCOMPARE(addressesOf(plan), QStringList{kBase + u"Hello+world+%7CGood+day+"_s});
        QCOMPARE(plan.words, 4);
        QCOMPARE(plan.characters, 18);
        QCOMPARE(plan.chunkCharacters, QList<qint64>{18});
    }

    void tokens_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("chunk");
        QTest::addColumn<int>("words");
        QTest::addColumn<int>("characters");
        QTest::newRow("two spaces give an empty token") << u"a  b"_s << u"a++b+"_s << 3 << 2;
        QTest::newRow("sent row starting with a space") << u"a\r\n b"_s << u"a+%7C+b+"_s << 2 << 2;
        QTest::newRow("rows left behind carry no marker") << u"1\r\nHej\r\n\r\nDu"_s << u"Hej+%7CDu+"_s << 2 << 6;
        QTest::newRow("non-ASCII") << u"på"_s << u"p%C3%A5+"_s << 1 << 2;
        QTest::newRow("marker in the source travels protected") << u"a|b | c"_s << u"a%26%23124%3Bb+%26%23124%3B+c+"_s << 2 << 4;
    }

    void tokens()
    {
        QFETCH(QString, text);
        QFETCH(QString, chunk);
        QFETCH(int, words);
        QFETCH(int, characters);
        const RequestPlan plan = planned(text);
        QCOMPARE(chunksOf(plan, kBase), QStringList{chunk});
        QCOMPARE(plan.words, words);
        QCOMPARE(plan.characters, characters);
    }

    void chunksWithinMaxUri()
    {
        // A base address of 80 characters and MaxURI 100 leave 20 for a chunk.
        const QString base(80, u'b');
        const QString tenA = u"aaaaaaaaa"_s;             // piece "aaaaaaaaa+" is 10 characters
        const QString thirty = QString(29, u'c');        // piece of 30 characters
        const RequestPlan plan = planned(thirty + u' ' + tenA + u' ' + tenA + u' ' + thirty + u' ' + tenA, base, 100);
        QCOMPARE(chunksOf(plan, base),
                 (QStringList{thirty + u'+', tenA + u'+' + tenA + u'+', thirty + u'+', tenA + u'+'}));
        // A token's characters go to the chunk that is current when it is read: the one it
        // closes when it does not fit.
        QCOMPARE(plan.chunkCharacters, (QList<qint64>{29, 9 + 9 + 29, 9, 0}));
        for (const QString &address : addressesOf(plan))
            QVERIFY(address.size() <= 100 || address.size() == base.size() + 30);
    }

    void chunksCoverEveryPieceInOrder()
    {
        // Random words, rows and MaxURI: the chunks joined give the whole encoded text, no chunk
        // is empty, every address fits unless it holds a single piece, and the figures add up.
        QRandomGenerator random(4711);
        const QString alphabet = u"abcdefghij åäö中|"_s;
        for (int round = 0; round < 50; ++round) {
            QString text;
            const int length = random.bounded(1, 400);
            for (int i = 0; i < length; ++i)
                text += random.bounded(12) == 0 ? u"\r\n"_s : QString(alphabet.at(random.bounded(alphabet.size())));
            const int maxUri = kBase.size() + random.bounded(1, 60);
            const RowSelection rows = selected(text);
            RequestPlan plan;
            QVERIFY(buildRequests(rows, kBase, maxUri, encode, plan));

            // The text's own "|" travel as "&#124;"; the figures count the text as it is.
            QStringList sentRows;
            QStringList protectedRows;
            for (qsizetype i = 0; i < rows.rowCount(); ++i) {
                if (rows.rows().at(i).sent) {
                    sentRows << rows.rowText(i).toString();
                    protectedRows << rows.rowText(i).toString().replace(u"|"_s, u"&#124;"_s);
                }
            }
            QString expected;
            const QStringList tokens = sentRows.join(u" |"_s).split(u' ');
            const QStringList protectedTokens = protectedRows.join(u" |"_s).split(u' ');
            QCOMPARE(protectedTokens.size(), tokens.size());
            qint64 characters = 0;
            for (qsizetype t = 0; t < tokens.size(); ++t) {
                encode(protectedTokens.at(t), expected);
                expected += u'+';
                if (tokens.at(t) != u"|")
                    characters += tokens.at(t).size();
            }
            if (sentRows.isEmpty())
                expected.clear();
            const QStringList chunks = chunksOf(plan, kBase);
            QCOMPARE(chunks.join(QString()), expected);
            qint64 credited = 0;
            for (qsizetype k = 0; k < chunks.size(); ++k) {
                QVERIFY(!chunks.at(k).isEmpty());
                QVERIFY(addressesOf(plan).at(k).size() <= maxUri || chunks.at(k).count(u'+') == 1);
                credited += plan.chunkCharacters.at(k);
            }
            QCOMPARE(plan.characters, characters);
            QCOMPARE(credited, characters);
        }
    }

    void nothingToSend()
    {
        const QString text = u"1\r\n00:00:01,000 --> 00:00:04,000\r\n\r\n   "_s;
        const RowSelection rows = selected(text);
        RequestPlan plan;
        QVERIFY(buildRequests(rows, kBase, 2048, encode, plan));
        QVERIFY(plan.addresses.isEmpty());
        const Reassembly result = reassemble(rows, QStringList{});
        QCOMPARE(result.text, u"1\r\n00:00:01,000 --> 00:00:04,000\r\n \r\n   "_s);
        QVERIFY(!result.segmentsMissing);
    }

    void cancelStopsTheWork()
    {
        int polls = 0;
        RowSelection rows;
        QVERIFY(!rows.select(u"a\r\nb\r\nc"_s, [&] { return ++polls == 2; }));
        QCOMPARE(polls, 2);

        polls = 0;
        RequestPlan plan;
        QVERIFY(!buildRequests(selected(u"a b c d"_s), kBase, 2048, encode, plan,
                               [&] { return ++polls == 3; }));
        QCOMPARE(plan.words, 2);
    }

    void baseAddresses()
    {
        const QString service = u"http://h:1"_s;
        QCOMPARE(translateBaseAddress(service, u"1.0"_s, {}, {}, u"en"_s, u"sv"_s),
                 u"http://h:1/ajax/services/language/translate?v=1.0&langpair=en%7Csv&q="_s);
        QCOMPARE(translateBaseAddress(service, u"1.0"_s, u"K"_s, u"1.2.3.4"_s, u"en"_s, u"sv"_s),
                 u"http://h:1/ajax/services/language/translate?v=1.0&key=K&userip=1.2.3.4&langpair=en%7Csv&q="_s);
        QCOMPARE(pageBaseAddress(service, u"en"_s, u"sv"_s), u"http://h:1/translate_t?sl=en&tl=sv&text="_s);
        QCOMPARE(pageTranslationAddress(service, u"sv"_s, QString(), u"http://example.org/a?b=c&d"_s),
                 u"http://h:1/translate?hl=sv&sl=&u=http://example.org/a?b=c&d"_s);
    }

    void reassembly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("translations");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("translatedRows");
        QTest::addColumn<bool>("mismatched");
        QTest::newRow("subtitle block")
                << u"1\r\n00:00:01,000 --> 00:00:04,000\r\nHello\r\n\r\n   "_s << QStringList{u"Hej "_s}
                << u"1\r\n00:00:01,000 --> 00:00:04,000\r\nHej\r\n \r\n   "_s << 1 << false;
        QTest::newRow("segments across chunks, trimmed")
                << u"Hello world\r\nGood day"_s << QStringList{u"Hej v"_s, u"ärlden |God dag "_s}
                << u"Hej världen\r\nGod dag"_s << 2 << false;
        QTest::newRow("segments left over are dropped, the rows no longer match")
                << u"a"_s << QStringList{u"x|y|z"_s} << u"x"_s << 1 << true;
        QTest::newRow("protected markers come back as the text's own")
                << u"Use cats | dogs here.\r\nThe house is red.\r\nThe car is blue."_s
                << QStringList{u"Usa gatos &#124; perros. |La casa es roja. |El coche es azul. "_s}
                << u"Usa gatos | perros.\r\nLa casa es roja.\r\nEl coche es azul."_s << 3 << false;
        QTest::newRow("protected marker escaped by the service")
                << u"[-e|-w]"_s << QStringList{u"[-e\\u0026#124;-w]"_s} << u"[-e|-w]"_s << 1 << false;
        QTest::newRow("rows keep their own indentation and trailing whitespace")
                << u"NAME\r\n       ls - list\r\n\tOptions:  \r\n7"_s
                << QStringList{u"NOMBRE |ls - lista |  Opciones: "_s}
                << u"NOMBRE\r\n       ls - lista\r\n\tOpciones:  \r\n7"_s << 3 << false;
        QTest::newRow("lost marker empties the rest")
                << u"a\r\nb\r\n7\r\nc"_s << QStringList{u"x y"_s} << u"x y\r\n\r\n\r\n"_s << 1 << true;
        QTest::newRow("empty answer gives no segment")
                << u"a\r\n1"_s << QStringList{QString()} << u"\r\n"_s << 0 << true;
        QTest::newRow("trailing marker gives an empty segment")
                << u"a\r\nb"_s << QStringList{u"x|"_s} << u"x\r\n"_s << 2 << false;
        QTest::newRow("one byte and two byte chunks, a segment across them")
                << u"a\r\nb\r\nc"_s << QStringList{u"Grüße |日"_s, u"本 |ça"_s} << u"Grüße\r\n日本\r\nça"_s << 3
                << false;
        QTest::newRow("entities replaced after joining")
                << u"a\r\nb"_s << QStringList{u"1 \\u003d 1 |\\u0026quot;x\\u0026quot;"_s}
                << u"1=1\r\n\"x\""_s << 2 << false;
    }

    void reassembly()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, translations);
        QFETCH(QString, result);
        QFETCH(int, translatedRows);
        QFETCH(bool, mismatched);
        // The same whether the job holds its chunks as they came or as compact as they allow.
        QList<HeldText> compact;
        for (const QString &translation : std::as_const(translations))
            compact << HeldText::compact(translation);
        for (const Reassembly &reassembled :
             {reassemble(selected(text), translations), reassemble(selected(text), std::move(compact))}) {
            QCOMPARE(reassembled.text, result);
            QCOMPARE(reassembled.translatedRows, translatedRows);
            QCOMPARE(reassembled.mismatched(), mismatched);
        }
    }

    void echoedRequestsGiveTheTextBack_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("maxUri");
        QTest::newRow("markers in the source")
                << u"Use cats | dogs here.\r\nThe house is red.\r\nThe car is blue."_s << 2048;
        QTest::newRow("manual page extract, several requests")
                << u"SYNOPSIS\r\n       grep [-e|-w|-r] PATTERN [FILE...]\r\n   \r\nDESCRIPTION\r\n"
                   "       grep  searches  for  PATTERN in each FILE.  \r\n  |  \r\n"
                   "    a | b || c"_s << 120;
    }

    void echoedRequestsGiveTheTextBack()
    {
        // A service that gives back what it receives, row marker for row marker, gives back the
        // text itself: no row moves, none loses its whitespace or its "|".
        QFETCH(QString, text);
        QFETCH(int, maxUri);
        const RowSelection rows = selected(text);
        RequestPlan plan;
        QVERIFY(buildRequests(rows, kBase, maxUri, encode, plan));
        QStringList echoed;
        for (const QString &chunk : chunksOf(plan, kBase)) {
            QVERIFY2(!chunk.contains(u"%7C%7C"_s), qPrintable(chunk));
            echoed << QUrl::fromPercentEncoding(QString(chunk).replace(u'+', u' ').toUtf8());
        }
        QVERIFY(plan.addresses.size() > (maxUri < 2048 ? 1 : 0));
        const Reassembly result = reassemble(rows, echoed);
        QCOMPARE(result.text, text);
        QVERIFY(!result.mismatched());
    }

    void reassemblyReadsSegmentsAcrossChunks()
    {
        // Translations cut anywhere into chunks give the rows that the joined text cut at every
        // row marker gives.
        QRandomGenerator random(12);
        const QString alphabet = u"ab |"_s;
        for (int round = 0; round < 2000; ++round) {
            QStringList rowTexts;
            for (int i = random.bounded(1, 6); i > 0; --i)
                rowTexts << (random.bounded(4) == 0 ? u"7"_s : u"w%1"_s.arg(i));
            const RowSelection rows = selected(rowTexts.join(u"\r\n"_s));
            QStringList chunks;
            for (int i = random.bounded(0, 4); i > 0; --i) {
                QString chunk;
                for (int j = random.bounded(0, 6); j > 0; --j)
                    chunk += alphabet.at(random.bounded(alphabet.size()));
                chunks << chunk;
            }
            const QString joined = chunks.join(QString());
            const QStringList segments = joined.isEmpty() ? QStringList() : joined.split(u'|');
            QStringList expected;
            qsizetype used = 0;
            bool missing = false;
            for (qsizetype i = 0; i < rows.rowCount(); ++i) {
                if (missing) {
                    expected << QString();
                } else if (!rows.rows().at(i).sent) {
                    expected << rows.rowText(i).toString();
                } else if (used < segments.size()) {
                    QString segment = segments.at(used++);
                    while (segment.startsWith(u' '))
                        segment.remove(0, 1);
                    while (segment.endsWith(u' '))
                        segment.chop(1);
                    expected << segment;
                } else {
                    missing = true;
                    expected << QString();
                }
            }
            const Reassembly result = reassemble(rows, chunks);
            QCOMPARE(result.text, expected.join(u"\r\n"_s));
            QCOMPARE(result.segmentsMissing, missing);
            QCOMPARE(result.translatedRows, used);
        }
    }

    void detectionSample_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sample");
        QTest::newRow("rows each followed by a space")
                << u"Hej på\r\n1\r\n\r\ndig"_s << u"Hej på dig "_s;
        QTest::newRow("nothing to send") << u"1\r\n00:00:01,000 --> 00:00:04,000\r\n  "_s << QString();
        QTest::newRow("one long row is cut to 900") << QString(5000, u'x') << QString(900, u'x');
        QTest::newRow("the cut never halves a character")
                << QString(899, u'x') + QString::fromUcs4(U"\U0001F600") << QString(899, u'x');
        const QString row = QString(99, u'y');
        QStringList rows(20, row);
        // Ten rows make 1000 characters, the eleventh takes the sample past 1000: then it stops.
        QTest::newRow("collecting stops past 1000") << rows.join(u"\r\n"_s)
                                                    << (QStringList(10, row).join(u' ') + u' ' + row).left(900);
    }

    void detectionSample()
    {
        QFETCH(QString, text);
        QFETCH(QString, sample);
        const DetectionSample result = Parlon::Translation::detectionSample(text);
        QCOMPARE(result.text, sample);
        QCOMPARE(result.words, int(sample.count(u' ')));
        QCOMPARE(result.characters, int(sample.size() - sample.count(u' ')));
    }

    void detectAddressCutOnlyBetweenCharacters_data()
    {
        QTest::addColumn<QString>("sample");
        QTest::newRow("Cyrillic") << QString(500, QChar(0x0416));
        QTest::newRow("Japanese") << QString(300, QChar(0x65E5));
        QTest::newRow("outside the BMP") << QString::fromUcs4(QList<char32_t>(200, U'\U0001F600').constData(), 200);
        QTest::newRow("ASCII") << QString(900, u'x');
    }

    void detectAddressCutOnlyBetweenCharacters()
    {
        // Wherever MaxURI falls, the address is sent as built (no escape left broken for the
        // network layer to re-encode) and the service decodes a start of the sample.
        QFETCH(QString, sample);
        const QString encoded = Parlon::Encodings::encodeUniUrl(sample);
        const QString base = detectAddress(u"http://h:1"_s, u"1.0"_s, QString(), 2048);
        for (int maxUri = int(base.size()); maxUri < base.size() + 40; ++maxUri) {
            const QString address = detectAddress(u"http://h:1"_s, u"1.0"_s, encoded, maxUri);
            QVERIFY(address.size() <= maxUri);
            QVERIFY(address.size() > maxUri - 12); // at most one character dropped
            QCOMPARE(QUrl(address).toEncoded(), address.toUtf8());
            const QByteArray bytes = QByteArray::fromPercentEncoding(address.mid(base.size()).toUtf8());
            const QString decoded = QString::fromUtf8(bytes);
            QCOMPARE(decoded.toUtf8(), bytes); // whole characters only
            QVERIFY(sample.startsWith(decoded));
        }
    }

    void detectAddressIsCut()
    {
        const QString encoded(500, u'a');
        const QString address = detectAddress(u"http://h:1"_s, u"1.0"_s, encoded, 100);
        QCOMPARE(address.size(), 100);
        QVERIFY(address.startsWith(u"http://h:1/ajax/services/language/detect?v=1.0&q=aaa"_s));
    }
};

QTEST_GUILESS_MAIN(TranslationRequestsTest)
#include "tst_translation_requests.moc"
