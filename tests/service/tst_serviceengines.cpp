// SPDX-License-Identifier: MIT
// The parlon-service program with its real engines: translation through the installed pairs
// (direct and chained), the row-marker guarantee, refused pairs, detection, and speech that
// decodes as MP3.

#include "clientreader.h"
#include "fetch.h"
#include "local_service.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

#include <mpg123.h>

using namespace Qt::StringLiterals;

class TestServiceEngines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void translateExample();
    void markersKeepRowsInPlace_data();
    void markersKeepRowsInPlace();
    void refusedPairs_data();
    void refusedPairs();
    void detectAndTranslate();
    void warmStart();
    void statisticsCountRows();
    void textPage();
    void speech_data();
    void speech();
    void speechErrors_data();
    void speechErrors();

private:
    QString translate(const QByteArray &pair, const QString &text);

    LocalService m_service{LocalService::Start::Later};
    QNetworkAccessManager m_network;
};

void TestServiceEngines::initTestCase()
{
    QVERIFY(m_service.start({}));
}

void TestServiceEngines::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

QString TestServiceEngines::translate(const QByteArray &pair, const QString &text)
{
    // A pair's first request starts its pipelines, which takes many seconds on a busy machine.
    const Fetched reply = fetch(m_network, m_service.url("/ajax/services/language/translate?v=1.0&langpair=" + pair + "&q=" + ClientReader::encode(text)),
                                "GET", 90000);
    if (reply.status != 200)
        return QString();
    return ClientReader::translationOf(reply.text());
}

void TestServiceEngines::translateExample()
{
    const Fetched reply = fetch(m_network, m_service.url("/ajax/services/language/translate?v=1.0&langpair=en%7Ces&q=Hello+world+%7CGood+day+"));
    QCOMPARE(reply.status, 200);
    QVERIFY(reply.body.startsWith("{\"responseData\": {\"translatedText\":\""));
    QVERIFY(reply.body.endsWith("\"}, \"responseDetails\": null, \"responseStatus\": 200}"));
    const QStringList rows = ClientReader::translationOf(reply.text()).split(u'|');
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0), u"Hola Mundo "_s);
    QVERIFY(rows.at(1).endsWith(u' '));
    QVERIFY(!rows.at(1).trimmed().isEmpty());
    QVERIFY(!rows.at(1).contains(u"Good"_s));
}

void TestServiceEngines::markersKeepRowsInPlace_data()
{
    QTest::addColumn<QByteArray>("pair");
    QTest::addColumn<QStringList>("rows");
    QTest::newRow("en-es") << QByteArray("en%7Ces")
                           << QStringList{u"The cat sleeps on the red sofa."_s, u" I would like a cup of coffee, please."_s,
                                          u""_s, u"Where is the train station?"_s, u"The weather is nice today"_s};
    QTest::newRow("en-fr through another language") << QByteArray("en%7Cfr")
                                           << QStringList{u"The house is big."_s, u"My brother reads a book."_s,
                                                          u"We eat bread"_s};
    QTest::newRow("sv-da") << QByteArray("sv%7Cda")
                           << QStringList{u"Jag heter Anna."_s, u"Vi bor i ett stort hus."_s, u"Tack så mycket"_s};
    QTest::newRow("en-hr, Serbo-Croatian data") << QByteArray("en%7Chr")
                                                << QStringList{u"The house is big."_s, u"We eat bread"_s};
}

// Every marker of the request comes back in order, and each row is translated exactly as it is
// when it is sent alone: nothing moves across a marker.
void TestServiceEngines::markersKeepRowsInPlace()
{
    QFETCH(QByteArray, pair);
    QFETCH(QStringList, rows);
    const QString joined = rows.join(u" |"_s) + u' ';
    const QStringList translated = translate(pair, joined).split(u'|');
    QCOMPARE(translated.size(), rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (rows.at(i).trimmed().isEmpty()) {
            QCOMPARE(translated.at(i).trimmed(), QString());
            continue;
        }
        const QString alone = translate(pair, rows.at(i));
        QVERIFY(!alone.isEmpty());
        QCOMPARE(translated.at(i).trimmed(), alone.trimmed());
        QVERIFY2(translated.at(i).trimmed() != rows.at(i).trimmed(), qPrintable(alone));
    }
}

void TestServiceEngines::refusedPairs_data()
{
    QTest::addColumn<QByteArray>("pair");
    QTest::newRow("no route between the installed groups") << QByteArray("en%7Csv");
    QTest::newRow("one-way pair backwards") << QByteArray("es%7Cis");
    QTest::newRow("codes nobody knows") << QByteArray("xx%7Cyy");
    QTest::newRow("a catalogue language without data") << QByteArray("en%7Cja");
    QTest::newRow("Serbian and Croatian share their data") << QByteArray("sr%7Chr");
}

void TestServiceEngines::refusedPairs()
{
    QFETCH(QByteArray, pair);
    const Fetched reply = fetch(m_network, m_service.url("/ajax/services/language/translate?v=1.0&langpair=" + pair + "&q=Hello"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.body, "{\"responseData\": null, \"responseDetails\": \"invalid translation language pair\", "
                         "\"responseStatus\": 400}");
}

void TestServiceEngines::detectAndTranslate()
{
    const QString swedish = u"Denna text är skriven på Svenska, och översattes just nu till det språk du valde."_s;
    const Fetched detected = fetch(m_network, m_service.url("/ajax/services/language/detect?v=1.0&q=" + ClientReader::encode(swedish)));
    QCOMPARE(ClientReader::readField(detected.text(), ClientReader::Field::Language), u"sv"_s);
    QCOMPARE(ClientReader::readField(detected.text(), ClientReader::Field::IsReliable), u"true"_s);

    const Fetched translated = fetch(m_network, m_service.url("/ajax/services/language/translate?v=1.0&langpair=%7Cda&q=" + ClientReader::encode(swedish)));
    QVERIFY(translated.body.contains("\"detectedSourceLanguage\":\"sv\""));
    const QString danish = ClientReader::translationOf(translated.text());
    QVERIFY(!danish.isEmpty());
    QVERIFY(danish != swedish);
}

void TestServiceEngines::warmStart()
{
    // The pipelines of the pairs named are started without any translation asked for.
    LocalService warmed(LocalService::Start::Later);
    QVERIFY(warmed.start({u"--warm"_s, u"en-hr,xx-yy"_s, u"--pipelines"_s, u"1"_s}));
    QTRY_VERIFY_WITH_TIMEOUT(fetch(m_network, warmed.url("/stats")).body.contains("\"pipelinesByPair\":{\"eng-hbs_HR\":1}"), 20000);
    QTRY_VERIFY(warmed.errorOutput().contains("--warm: no translation from xx to yy"));
    // Once its pipelines are ready, one translation goes through the whole answer path inside
    // the service before the warm start counts as done; it is no client's request, so the
    // request log does not show it.
    QTRY_VERIFY_WITH_TIMEOUT(warmed.errorOutput().contains("warm start of en-hr done"), 20000);
    const QJsonObject stats = QJsonDocument::fromJson(fetch(m_network, warmed.url("/stats")).body).object();
    QCOMPARE(stats.value(u"rows"_s).toObject().value(u"translated"_s).toInt(), 1);
    QVERIFY(!warmed.errorOutput().contains("GET /ajax"));
    QVERIFY(warmed.stop());

    LocalService cold(LocalService::Start::Later);
    QVERIFY(cold.start({u"--warm"_s, u"none"_s}));
    QVERIFY(fetch(m_network, cold.url("/stats")).body.contains("\"pipelines\":0,"));
    QVERIFY(cold.stop());
}

void TestServiceEngines::statisticsCountRows()
{
    // The service is shared with the other tests: only the change of the counts is looked at.
    auto rows = [this] {
        const QJsonObject counted = QJsonDocument::fromJson(fetch(m_network, m_service.url("/stats")).body)
                                        .object().value(u"rows"_s).toObject();
        return QList<double>{counted.value(u"translated"_s).toDouble(-1), counted.value(u"fromMemory"_s).toDouble(-1),
                             counted.value(u"shared"_s).toDouble(-1)};
    };
    const QList<double> before = rows();
    QVERIFY(!before.contains(-1));
    // A row repeated within a request waits for the first one's answer; a row asked for again
    // later comes from memory.
    const QByteArray query = "/ajax/services/language/translate?v=1.0&langpair=en%7Ces&q=";
    const Fetched first = fetch(m_network, m_service.url(query + "The+blue+boat+sank.%7CThe+blue+boat+sank."));
    QCOMPARE(ClientReader::translationOf(first.text()).count(u'|'), 1);
    const Fetched again = fetch(m_network, m_service.url(query + "The+blue+boat+sank."));
    QCOMPARE(ClientReader::translationOf(again.text()), ClientReader::translationOf(first.text()).section(u'|', 0, 0));
    const QList<double> after = rows();
    QCOMPARE((QList<double>{after[0] - before[0], after[1] - before[1], after[2] - before[2]}), (QList<double>{1, 1, 1}));
}

void TestServiceEngines::textPage()
{
    const Fetched reply = fetch(m_network, m_service.url("/translate_t?sl=en&tl=es&text=Hello+world+%7CGood+day+"));
    QCOMPARE(reply.status, 200);
    const QString scraped = ClientReader::replaceEscapes(ClientReader::scrapeTranslation(reply.text()));
    QCOMPARE(scraped, translate("en%7Ces", u"Hello world |Good day "_s));
}

// Decodes an MP3 completely; the number of samples, or -1 when it is not MP3.
static qint64 decodedSamples(const QByteArray &mp3, long *rate)
{
    mpg123_handle *handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return -1;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
    qint64 samples = -1;
    if (mpg123_open_feed(handle) == MPG123_OK
        && mpg123_feed(handle, reinterpret_cast<const unsigned char *>(mp3.constData()), size_t(mp3.size())) == MPG123_OK) {
        samples = 0;
        unsigned char buffer[16384];
        while (true) {
            size_t done = 0;
            const int result = mpg123_read(handle, buffer, sizeof buffer, &done);
            if (result == MPG123_NEW_FORMAT) {
                int channels = 0;
                int encoding = 0;
                mpg123_getformat(handle, rate, &channels, &encoding);
                continue;
            }
            samples += qint64(done / 2);
            if (result == MPG123_NEED_MORE || result == MPG123_DONE)
                break;
            if (result != MPG123_OK) {
                samples = -1;
                break;
            }
        }
    }
    mpg123_delete(handle);
    return samples;
}

void TestServiceEngines::speech_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("Swedish") << QByteArray("tl=sv&q=Hej+p%C3%A5+dig%2C+hur+m%C3%A5r+du%3F");
    QTest::newRow("Chinese") << QByteArray("tl=zh-CN&q=%E4%BD%A0%E5%A5%BD");
    QTest::newRow("Hebrew code") << QByteArray("tl=iw&q=%D7%A9%D7%9C%D7%95%D7%9D");
    QTest::newRow("cut inside an escape") << QByteArray("tl=en&q=Good+morning+to+you%2");
    QTest::newRow("language left out") << QByteArray("tl=&q=Good+morning+to+all+of+you+on+this+fine+day");
}

void TestServiceEngines::speech()
{
    QFETCH(QByteArray, query);
    const Fetched reply = rawFetch(m_service.port(), "/translate_tts?" + query);
    QVERIFY(reply.finished);
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, "audio/mpeg");
    long rate = 0;
    const qint64 samples = decodedSamples(reply.body, &rate);
    QVERIFY2(rate > 0 && samples > rate / 5, qPrintable(u"%1 samples at %2 Hz"_s.arg(samples).arg(rate)));
}

void TestServiceEngines::speechErrors_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::newRow("no voice for the language") << QByteArray("tl=tl&q=Magandang+umaga");
    QTest::newRow("no text") << QByteArray("tl=sv&q=");
}

void TestServiceEngines::speechErrors()
{
    QFETCH(QByteArray, query);
    const Fetched reply = fetch(m_network, m_service.url("/translate_tts?" + query));
    QCOMPARE(reply.status, 400);
    QVERIFY(reply.contentType.startsWith("text/html"));
}

QTEST_GUILESS_MAIN(TestServiceEngines)
#include "tst_serviceengines.moc"
