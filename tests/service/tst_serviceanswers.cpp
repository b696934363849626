// SPDX-License-Identifier: MIT
// The answer builders and codecs of the local service, called directly: the exact shapes, the
// encoding that the client's own reader undoes, query decoding, fault bodies, page text.

#include "answers/answers.h"
#include "answers/htmldocument.h"
#include "answers/querystring.h"
#include "engines/apertiumstream.h"
#include "http/faults.h"
#include "http/httpmessage.h"

#include "clientreader.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ParlonService;

// QTest runs each private slot as a test. A slot ending in _data only fills a table, and the slot
// of the same name without the suffix runs once per row, reading the columns with QFETCH.
class TestServiceAnswers : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exactShapes_data();
    void exactShapes();
    void readerGetsTheTextBack_data();
    void readerGetsTheTextBack();
    void readerGetsAnyReadableTextBack();
    void failureDetails_data();
    void failureDetails();
    void detectionFields_data();
    void detectionFields();
    void pageScraperGetsTheTextBack_data();
    void pageScraperGetsTheTextBack();
    void pageWithoutTranslation();
    void pagePieces_data();
    void pagePieces();
    void queryDecoding_data();
    void queryDecoding();
    void queryItems();
    void faultLists_data();
    void faultLists();
    void malformedBodiesCannotBeRead();
    void pipelineUnits_data();
    void pipelineUnits();
    void pipelineAnswers_data();
    void pipelineAnswers();
    void htmlText();
    void htmlRebuild();
    void htmlCharset_data();
    void htmlCharset();
    void chunkedBodyInPieces();
};

// Each row pairs a builder's output with the literal bytes expected. The spaces after colons and
// between the three top-level keys are fixed, so any change to the layout fails the byte
// comparison even when the JSON still means the same.
void TestServiceAnswers::exactShapes_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("translated") << Answers::translated(u"Hola Mundo |Día bueno "_s)
                                << QByteArray("{\"responseData\": {\"translatedText\":\"Hola Mundo |D\xc3\xad" "a bueno \"}, "
                                              "\"responseDetails\": null, \"responseStatus\": 200}");
    // Passing a second argument adds detectedSourceLanguage after translatedText inside
    // responseData. Without it, as in the row above, that key is absent.
    QTest::newRow("translated, source detected")
        << Answers::translated(u"Hej"_s, u"sv"_s)
        << QByteArray("{\"responseData\": {\"translatedText\":\"Hej\",\"detectedSourceLanguage\":\"sv\"}, "
                      "\"responseDetails\": null, \"responseStatus\": 200}");
    QTest::newRow("detected") << Answers::detected(u"sv"_s, true, 0.8734)
                              << QByteArray("{\"responseData\": {\"language\":\"sv\",\"isReliable\":true,\"confidence\":0.8734}, "
                                            "\"responseDetails\": null, \"responseStatus\": 200}");
    // An empty language still writes the key with an empty string, and a zero confidence is
    // written as 0, not 0.0.
    QTest::newRow("undetected") << Answers::detected(QString(), false, 0)
                                << QByteArray("{\"responseData\": {\"language\":\"\",\"isReliable\":false,\"confidence\":0}, "
                                              "\"responseDetails\": null, \"responseStatus\": 200}");
    // A failure writes responseData as null, the details string in place of null, and the given
    // status instead of 200.
    QTest::newRow("failed") << Answers::failed(Answers::InvalidPair, 400)
                            << QByteArray("{\"responseData\": null, \"responseDetails\": \"invalid translation language pair\", "
                                          "\"responseStatus\": 400}");
}

void TestServiceAnswers::exactShapes()
{
    QFETCH(QByteArray, answer);
    QFETCH(QByteArray, expected);
    QCOMPARE(answer, expected);
    QVERIFY(!QJsonDocument::fromJson(answer).isNull()); // also real JSON for other readers
}

void TestServiceAnswers::readerGetsTheTextBack_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("plain") << u"Hej"_s;
    QTest::newRow("one character") << u"a"_s;
    QTest::newRow("double quotes") << u"He said \"hello\" twice"_s;
    // In C++ this is a, backslash, quote, b. The answer must escape both characters so the reader
    // neither ends the field at the quote nor merges the backslash with it.
    QTest::newRow("backslash before a quote") << u"a\\\"b"_s;
    QTest::newRow("trailing backslash") << u"C:\\path\\"_s;
    QTest::newRow("tags") << u"<b>bold</b> & <i>"_s;
    QTest::newRow("comparisons") << u"1 < 2 > 0"_s;
    QTest::newRow("equals with spaces") << u"a = b"_s;
    QTest::newRow("ampersand words") << u"Tom & Jerry, R&D"_s;
    // The literal &lt; and &amp; must come back as written, so the encoding must not let the
    // reader turn them into < and &.
    QTest::newRow("entity-like but not decoded") << u"a &lt; b &amp; c"_s;
    QTest::newRow("apostrophe") << u"it's l'homme"_s;
    QTest::newRow("rows") << u"Hola |Adiós | |fin"_s;
    QTest::newRow("lone line ends") << u"line\none\rtwo"_s;
    QTest::newRow("non-Latin") << u"Hej på dig – 中文 – עברית"_s;
    // The emoji is a surrogate pair in QString, so this checks that both halves survive encoding
    // and reading.
    QTest::newRow("outside the BMP") << u"smile 😀 done"_s;
    QTest::newRow("quote then escape-like") << u"\"u003c"_s;
    QTest::newRow("backslash then tag") << u"\\<a>"_s;
    QTest::newRow("only spaces") << u"   "_s;
}

// Round trip: the service builds the answer, and the client's own translationOf must extract
// exactly the input text.
void TestServiceAnswers::readerGetsTheTextBack()
{
    QFETCH(QString, text);
    const QString answer = QString::fromUtf8(Answers::translated(text));
    QCOMPARE(ClientReader::translationOf(answer), text);
}

// Every text made of the characters that matter to the reader comes back unchanged, unless the
// text itself contains one of the sequences the client replaces (no answer could carry those).
void TestServiceAnswers::readerGetsAnyReadableTextBack()
{
    // Random strings over this small alphabet combine backslashes, quotes, angle brackets,
    // ampersands, semicolons and escape-like letters far more densely than the fixed rows, so
    // unusual neighbours get tested.
    const QString alphabet = u"\\\"<>=&;#39quotgamplu0cde |x\n"_s;
    // A fixed seed makes every run draw the same texts, so a failing text named in the message can
    // be reproduced.
    QRandomGenerator random(20240611);
    int checked = 0;
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // bounded(14) yields 0 to 13, so lengths run from 1 to 14 characters.
        const int length = 1 + random.bounded(14);
        for (int i = 0; i < length; ++i)
            text += alphabet.at(random.bounded(alphabet.size()));
        // A text that replaceEscapes would change cannot be expected to survive the client's
        // decoding. Only texts it leaves unchanged are counted and checked.
        if (ClientReader::replaceEscapes(text) != text)
            continue;
        ++checked;
        const QString answer = QString::fromUtf8(Answers::translated(text));
        QVERIFY2(ClientReader::translationOf(answer) == text, qPrintable(u"JSON: "_s + text));

        // The same text also goes through the page path: it is split into pieces, rendered as a
        // page, scraped, and then unescaped as the client does.
        Answers::TextPageContent content;
        content.pieces = Answers::pagePieces(text);
        const QString page = QString::fromUtf8(Answers::textPage(content));
        QVERIFY2(ClientReader::replaceEscapes(ClientReader::scrapeTranslation(page)) == text,
                 qPrintable(u"page: "_s + text));
    }
    // Requiring more than 1000 checked texts out of 20000 stops the filter above from letting the
    // test pass while checking almost nothing.
    QVERIFY(checked > 1000);
}

// Details are compared only after the reader undoes escapes, so the quote row checks that the
// details field is escaped the same way as translations.
void TestServiceAnswers::failureDetails_data()
{
    QTest::addColumn<QString>("details");
    QTest::addColumn<int>("status");
    QTest::newRow("pair") << QString(Answers::InvalidPair) << 400;
    QTest::newRow("detection") << QString(Answers::CouldNotDetect) << 400;
    // The abuse details are built from a URL, and this row expects status 403.
    QTest::newRow("abuse") << Answers::abuseDetails(u"http://127.0.0.1:1/errors"_s) << 403;
    QTest::newRow("quote in details") << u"the \"engine\" failed"_s << 500;
}

void TestServiceAnswers::failureDetails()
{
    QFETCH(QString, details);
    QFETCH(int, status);
    const QString answer = QString::fromUtf8(Answers::failed(details, status));
    // A failed answer carries no translatedText, so the client must read an empty translation
    // rather than picking up the details.
    QCOMPARE(ClientReader::readField(answer, ClientReader::Field::TranslatedText), QString());
    QCOMPARE(ClientReader::replaceEscapes(ClientReader::readField(answer, ClientReader::Field::ResponseDetails)), details);
    // The status is the last key, written as a bare number immediately before the closing brace.
    QVERIFY(answer.endsWith(u"\"responseStatus\": "_s + QString::number(status) + u'}'));
}

void TestServiceAnswers::detectionFields_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("reliable");
    QTest::addColumn<double>("confidence");
    QTest::addColumn<QString>("confidenceText");
    QTest::newRow("sv") << u"sv"_s << true << 0.8734 << u"0.8734"_s;
    QTest::newRow("zh-CN, rounded") << u"zh-CN"_s << false << 0.123456 << u"0.1235"_s;
    QTest::newRow("certain") << u"en"_s << true << 1.0 << u"1"_s;
    QTest::newRow("above one") << u"en"_s << true << 1.7 << u"1"_s;
    QTest::newRow("tiny") << u"da"_s << false << 0.00001 << u"0"_s;
    QTest::newRow("undetected") << QString() << false << 0.0 << u"0"_s;
}

void TestServiceAnswers::detectionFields()
{
    QFETCH(QString, language);
    QFETCH(bool, reliable);
    QFETCH(double, confidence);
    QFETCH(QString, confidenceText);
    const QString answer = QString::fromUtf8(Answers::detected(language, reliable, confidence));
    QCOMPARE(ClientReader::readField(answer, ClientReader::Field::Language), language);
    // isReliable is read as the literal word true or false, not as a number.
    QCOMPARE(ClientReader::readField(answer, ClientReader::Field::IsReliable), reliable ? u"true"_s : u"false"_s);
    QCOMPARE(ClientReader::readField(answer, ClientReader::Field::Confidence), confidenceText);
}

// These rows put strings like result_box, #fff, #FFF and </span> into the translation or the
// source. The page must keep such text from being taken for the structure the scraper searches
// for.
void TestServiceAnswers::pageScraperGetsTheTextBack_data()
{
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QString>("sourceText");
    QTest::newRow("rows") << u"Hola Mundo |Día bueno "_s << u"Hello world |Good day "_s;
    QTest::newRow("markup in the text") << u"a </span> b <SPAN> c"_s << u"x"_s;
    QTest::newRow("piece marker in the text") << u"colour #fff and #FFF"_s << u"x"_s;
    QTest::newRow("quotes") << u"\"quoted\" and 'single'"_s << u"x"_s;
    QTest::newRow("markers in the source") << u"text"_s << u"result_box #fff </span> #FFF"_s;
    QTest::newRow("empty rows") << u"a||b|"_s << u"x"_s;
    QTest::newRow("right to left") << u"שלום |עולם"_s << u"x"_s;
}

// Only the languages, the source and the pieces are set. The scraped and unescaped translation
// must equal the text before it was split.
void TestServiceAnswers::pageScraperGetsTheTextBack()
{
    QFETCH(QString, translation);
    QFETCH(QString, sourceText);
    Answers::TextPageContent content;
    content.sourceLanguage = u"en"_s;
    content.targetLanguage = u"es"_s;
    content.sourceText = sourceText;
    content.pieces = Answers::pagePieces(translation);
    const QString page = QString::fromUtf8(Answers::textPage(content));
    QCOMPARE(ClientReader::replaceEscapes(ClientReader::scrapeTranslation(page)), translation);
}

// With no pieces and an error set, the scraper must find nothing, even though the source contains
// marker-like text. The error message still appears verbatim in the page bytes.
void TestServiceAnswers::pageWithoutTranslation()
{
    Answers::TextPageContent content;
    content.sourceText = u"#fff result_box"_s;
    content.error = u"There is no translation from English to Klingon."_s;
    const QByteArray page = Answers::textPage(content);
    QCOMPARE(ClientReader::scrapeTranslation(QString::fromUtf8(page)), QString());
    QVERIFY(page.contains("There is no translation from English to Klingon."));
}

// The splitting rule: each piece ends right after a '|' and keeps it, and whatever follows the
// last bar becomes the final piece. For example, "a |b " gives "a |" and "b ".
void TestServiceAnswers::pagePieces_data()
{
    QTest::addColumn<QString>("translation");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("one row") << u"Hola"_s << QStringList{u"Hola"_s};
    QTest::newRow("two rows") << u"a |b "_s << QStringList{u"a |"_s, u"b "_s};
    // An empty row between two bars becomes a piece holding only the bar, so joining the pieces
    // rebuilds the text exactly.
    QTest::newRow("empty middle row") << u"a||b"_s << QStringList{u"a|"_s, u"|"_s, u"b"_s};
    // A bar at the very end produces no trailing empty piece, and an empty text (next row)
    // produces an empty list.
    QTest::newRow("marker at the end") << u"a|"_s << QStringList{u"a|"_s};
    QTest::newRow("nothing") << QString() << QStringList();
}

void TestServiceAnswers::pagePieces()
{
    QFETCH(QString, translation);
    QFETCH(QStringList, pieces);
    QCOMPARE(Answers::pagePieces(translation), pieces);
}

// '+' becomes a space and %XX becomes one byte, and the bytes are decoded as UTF-8. A %2B
// therefore yields a literal plus rather than a space.
void TestServiceAnswers::queryDecoding_data()
{
    QTest::addColumn<QByteArray>("encoded");
    QTest::addColumn<QString>("decoded");
    QTest::newRow("rows") << QByteArray("Hello+world+%7CGood+day+") << u"Hello world |Good day "_s;
    QTest::newRow("UTF-8") << QByteArray("Hej+p%C3%A5+dig%21") << u"Hej på dig!"_s;
    QTest::newRow("plus escaped") << QByteArray("a+b%2Bc") << u"a b+c"_s;
    QTest::newRow("three bytes") << QByteArray("%E4%B8%AD") << u"中"_s;
    // An escape cut off at the end of the input is dropped rather than kept as text. In "%41%4",
    // %41 gives A and the incomplete %4 disappears.
    QTest::newRow("cut after percent") << QByteArray("abc%") << u"abc"_s;
    QTest::newRow("cut inside escape") << QByteArray("%41%4") << u"A"_s;
    // A multibyte character cut short at the end is dropped entirely. The %FF row shows that an
    // invalid byte in the middle becomes U+FFFD instead.
    QTest::newRow("cut inside a character") << QByteArray("p%C3") << u"p"_s;
    QTest::newRow("cut inside a long character") << QByteArray("x%E4%B8") << u"x"_s;
    // A percent sign not followed by two hex digits is kept literally together with what follows.
    QTest::newRow("not an escape") << QByteArray("x%zzy") << u"x%zzy"_s;
    QTest::newRow("NUL removed") << QByteArray("a%00b") << u"ab"_s;
    QTest::newRow("invalid byte") << QByteArray("a%FFb") << u"a\uFFFDb"_s;
    QTest::newRow("empty") << QByteArray() << QString();
}

void TestServiceAnswers::queryDecoding()
{
    QFETCH(QByteArray, encoded);
    QFETCH(QString, decoded);
    QCOMPARE(decodeQueryText(encoded), decoded);
}

// text() percent-decodes the value, and contains() is true both for a key with an empty value and
// for a bare key without '='. raw() stops at the next '&', while rawToEnd() keeps everything to
// the end of the query, so a URL value containing its own '&' stays whole.
void TestServiceAnswers::queryItems()
{
    const QueryString query("v=1.0&langpair=en%7Ces&q=a+b&empty=&flag&hl=sv&u=http://example.com/p?a=1&b=2");
    QCOMPARE(query.text("langpair"), u"en|es"_s);
    QCOMPARE(query.text("q"), u"a b"_s);
    QVERIFY(query.contains("empty"));
    QVERIFY(query.contains("flag"));
    QVERIFY(!query.contains("key"));
    QCOMPARE(query.raw("u"), QByteArray("http://example.com/p?a=1"));
    QCOMPARE(query.rawToEnd("u"), QByteArray("http://example.com/p?a=1&b=2"));
}

// describe() gives the canonical form: names in the given order, comma-separated, surrounding
// spaces removed, and "none" for an empty list. An unknown name, a non-numeric latency or a
// negative latency makes the whole list invalid.
void TestServiceAnswers::faultLists_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("described");
    QTest::newRow("none") << QString() << true << u"none"_s;
    QTest::newRow("all") << u"latency=250,stall,drop,http500,http503,empty,malformed,abuse,unreliable,lose-marker"_s << true
                         << u"latency=250,stall,drop,http500,http503,empty,malformed,abuse,unreliable,lose-marker"_s;
    QTest::newRow("spaces") << u" drop , abuse "_s << true << u"drop,abuse"_s;
    QTest::newRow("unknown") << u"drop,explode"_s << false << QString();
    QTest::newRow("latency without number") << u"latency=soon"_s << false << QString();
    QTest::newRow("negative latency") << u"latency=-5"_s << false << QString();
}

// parse() returns no plan on invalid input and must then leave a non-empty message in error.
// describe() is checked only when a plan was returned.
void TestServiceAnswers::faultLists()
{
    QFETCH(QString, list);
    QFETCH(bool, valid);
    QFETCH(QString, described);
    QString error;
    const std::optional<FaultPlan> plan = FaultPlan::parse(list, &error);
    QCOMPARE(plan.has_value(), valid);
    if (plan)
        QCOMPARE(plan->describe(), described);
    else
        QVERIFY(!error.isEmpty());
}

// malformedBody spoils each kind of answer so that no client reader recovers a value. The JSON no
// longer parses, readField finds no field, and the page scraper finds no translation.
void TestServiceAnswers::malformedBodiesCannotBeRead()
{
    const QByteArray translated = malformedBody(AnswerKind::Json, Answers::translated(u"Hola Mundo"_s));
    QVERIFY(QJsonDocument::fromJson(translated).isNull());
    QCOMPARE(ClientReader::readField(QString::fromUtf8(translated), ClientReader::Field::TranslatedText), QString());

    const QByteArray detected = malformedBody(AnswerKind::Json, Answers::detected(u"sv"_s, true, 0.9));
    QCOMPARE(ClientReader::readField(QString::fromUtf8(detected), ClientReader::Field::Language), QString());

    const QByteArray failed = malformedBody(AnswerKind::Json, Answers::failed(Answers::InvalidPair, 400));
    QVERIFY(ClientReader::readField(QString::fromUtf8(failed), ClientReader::Field::ResponseDetails).isEmpty());

    Answers::TextPageContent content;
    content.pieces = {u"Hola |"_s, u"Mundo"_s};
    const QByteArray page = malformedBody(AnswerKind::TextPage, Answers::textPage(content));
    QCOMPARE(ClientReader::scrapeTranslation(QString::fromUtf8(page)), QString());

    // The input is four escaped bytes plus " data", nine bytes in all. The audio result is nine
    // zero bytes, the same length with no content.
    QCOMPARE(malformedBody(AnswerKind::Audio, "\xff\xf3\x44\xc4 data"), QByteArray(9, '\0'));
}

// encodeUnit wraps the text as "[#" id "]" text ".[]". It backslash-escapes the stream's special
// characters, leaves single spaces alone, brackets longer blanks, newlines and tabs, and drops
// NUL.
void TestServiceAnswers::pipelineUnits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("unit");
    QTest::newRow("plain") << u"Hello world"_s << QByteArray("[#7]Hello world.[]");
    QTest::newRow("stream characters escaped") << u"a/b [c] ^d$ @e <f> {g} \\h"_s
                                               << QByteArray("[#7]a\\/b \\[c\\] \\^d\\$ \\@e \\<f\\> \\{g\\} \\\\h.[]");
    QTest::newRow("formatting kept as blanks") << u"a  b\nc\td"_s << QByteArray("[#7]a[  ]b[\n]c[\t]d.[]");
    QTest::newRow("NUL dropped") << u"a\u0000b"_s << QByteArray("[#7]ab.[]");
}

void TestServiceAnswers::pipelineUnits()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, unit);
    QCOMPARE(ApertiumStream::encodeUnit(7, text), unit);
}

// decodeUnit reverses the wrapping. It reads the number after "[#", drops one space after the
// closing bracket, removes only the final full stop before "[]", restores bracketed blanks, undoes
// escapes and drops [[...]]-wrapped word-bound blanks.
void TestServiceAnswers::pipelineAnswers_data()
{
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint64>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("answer") << QByteArray("[#12]Hola Mundo.[]") << true << quint64(12) << u"Hola Mundo"_s;
    QTest::newRow("space after the number") << QByteArray("[#3] Vi los perros.[]") << true << quint64(3) << u"Vi los perros"_s;
    // Two stops before "[]" leave one, because only the stop that encodeUnit added is removed. The
    // escaped-stop row keeps its "\." for the same reason.
    QTest::newRow("own full stop kept") << QByteArray("[#1]Hola..[]") << true << quint64(1) << u"Hola."_s;
    QTest::newRow("blanks restored") << QByteArray("[#1]a[  ]b[\n]c.[]") << true << quint64(1) << u"a  b\nc"_s;
    QTest::newRow("escapes undone") << QByteArray("[#1]a\\/b \\[c\\] \\@d.[]") << true << quint64(1) << u"a/b [c] @d"_s;
    QTest::newRow("word-bound blank dropped") << QByteArray("[#1][[t:b:x]]Hola[[/]].[]") << true << quint64(1) << u"Hola"_s;
    QTest::newRow("escaped full stop kept") << QByteArray("[#1]x\\..[]") << true << quint64(1) << u"x."_s;
    // A record without "[#" or with a non-numeric id decodes to nothing, not to an empty text.
    QTest::newRow("no number") << QByteArray("Hola.[]") << false << quint64(0) << QString();
    QTest::newRow("bad number") << QByteArray("[#x]Hola.[]") << false << quint64(0) << QString();
}

void TestServiceAnswers::pipelineAnswers()
{
    QFETCH(QByteArray, record);
    QFETCH(bool, valid);
    QFETCH(quint64, id);
    QFETCH(QString, text);
    const auto decoded = ApertiumStream::decodeUnit(record);
    QCOMPARE(decoded.has_value(), valid);
    if (decoded) {
        QCOMPARE(decoded->id, id);
        QCOMPARE(decoded->text, text);
    }
}

// texts() returns only visible text runs, with entities decoded. Style, script, comments, pre,
// code and textarea contents are skipped, and so are whitespace-only runs.
void TestServiceAnswers::htmlText()
{
    const HtmlDocument document(u"<!DOCTYPE html><html><head><title>Tom &amp; Jerry</title>"
                                "<style>p { color: red }</style><script>var a = '<p>x</p>';</script></head>"
                                "<body><!-- a comment --><h1>Good&nbsp;morning</h1>\n  \n"
                                "<p title=\"x > y\" class = 'a>b'>Price: 5 &lt; 6 &#169; &#x263A;</p>"
                                "<pre>keep <b>this</b></pre><code>x</code><textarea>form</textarea>"
                                "<p>a < b</p></body></html>"_s);
    // &nbsp; becomes U+00A0, not a plain space. A '>' inside a quoted attribute does not end the
    // tag, and a bare '<' followed by a space stays text.
    QCOMPARE(document.texts(), (QStringList{u"Tom & Jerry"_s, u"Good\u00A0morning"_s, u"Price: 5 < 6 © ☺"_s, u"a < b"_s}));
}

// setTexts replaces the runs in document order: title, then each paragraph. toHtml puts its first
// argument right after <head> and its second right after the opening body tag, escaping '<' in the
// new text.
void TestServiceAnswers::htmlRebuild()
{
    HtmlDocument document(u"<html><head><title>T</title></head><body class=\"x\"><p>one</p><p>two &amp; three</p></body></html>"_s);
    document.setTexts({u"UNO"_s, u"DOS < TRES"_s, u"CUATRO"_s});
    QCOMPARE(document.toHtml(u"<base href=\"u\">"_s, u"<div>banner</div>"_s),
             u"<html><head><base href=\"u\"><title>UNO</title></head><body class=\"x\"><div>banner</div>"
             "<p>DOS &lt; TRES</p><p>CUATRO</p></body></html>"_s);

    // With no head or body tags, both insertions go at the start, head text first, then body text,
    // then the replaced text.
    HtmlDocument fragment(u"just text"_s);
    fragment.setTexts({u"JUST TEXT"_s});
    QCOMPARE(fragment.toHtml(u"H"_s, u"B"_s), u"HBJUST TEXT"_s);
}

// The encoding comes from the HTTP charset if given, otherwise from a meta charset or an
// http-equiv content type. Undeclared bytes that are valid UTF-8 are read as UTF-8, otherwise as
// Windows-1252, which is why 0x80 becomes €.
void TestServiceAnswers::htmlCharset_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("httpCharset");
    QTest::addColumn<QString>("text");
    QTest::newRow("UTF-8 undeclared") << QByteArray("<p>caf\xc3\xa9</p>") << QByteArray() << u"<p>café</p>"_s;
    QTest::newRow("Latin bytes undeclared") << QByteArray("<p>caf\xe9 \x80</p>") << QByteArray() << u"<p>café €</p>"_s;
    QTest::newRow("meta charset") << QByteArray("<meta charset=\"iso-8859-2\"><p>\xb1</p>") << QByteArray()
                                  << u"<meta charset=\"iso-8859-2\"><p>ą</p>"_s;
    QTest::newRow("http-equiv") << QByteArray("<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">\xe4")
                                << QByteArray()
                                << u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">д"_s;
    // The header charset wins over a conflicting meta tag, so the byte is read as ISO-8859-1 even
    // though the meta tag says UTF-8.
    QTest::newRow("HTTP header wins") << QByteArray("<meta charset=\"utf-8\">\xe9") << QByteArray("iso-8859-1")
                                      << u"<meta charset=\"utf-8\">é"_s;
}

void TestServiceAnswers::htmlCharset()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, httpCharset);
    QFETCH(QString, text);
    QCOMPARE(HtmlDocument::decode(bytes, httpCharset), text);
}

void TestServiceAnswers::chunkedBodyInPieces()
{
    // A body that arrives a byte at a time, with a pipelined request behind it: the decoder
    // takes exactly the body and leaves the next request in the input.
    const QByteArray sent = "4;x=1\r\nWiki\r\nb\r\npedia in \r\n\r\n3\r\nall\r\n0\r\nNote: one\r\n\r\n"
                            "GET /next HTTP/1.1\r\n";
    ChunkedBodyDecoder decoder(1024);
    QByteArray input, body;
    ChunkedBodyDecoder::Status status = ChunkedBodyDecoder::Status::NeedMore;
    qsizetype given = 0;
    // feed() sees the whole unconsumed input each time and removes what it used. The loop stops at
    // Done or when the bytes run out, so a decoder that never finishes fails the comparison below.
    while (status == ChunkedBodyDecoder::Status::NeedMore && given < sent.size()) {
        input += sent.at(given++);
        status = decoder.feed(input, body);
    }
    QCOMPARE(status, ChunkedBodyDecoder::Status::Done);
    // The chunk extension ";x=1" and the trailer "Note: one" are skipped. The 11-byte chunk (hex
    // b) includes a CRLF that belongs to the data, so it stays in the body.
    QCOMPARE(body, QByteArray("Wikipedia in \r\nall"));
    // The bytes not yet fed are appended, so the input must now be exactly the pipelined request.
    // This shows the decoder took every body byte and stopped after the blank line ending the
    // trailers.
    input += sent.mid(given);
    QCOMPARE(input, QByteArray("GET /next HTTP/1.1\r\n"));
}

// The test runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestServiceAnswers)
#include "tst_serviceanswers.moc"
