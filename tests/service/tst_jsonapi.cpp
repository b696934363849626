// SPDX-License-Identifier: MIT
// The JSON translation API for other programs: the request reader called directly, and the real
// parlon-service driven over HTTP the way that API's clients drive it (JSON, form and multipart
// bodies, lists of texts, "auto"), checking status codes, strict JSON and the browser headers.

#include "answers/jsonapi.h"
#include "fetch.h"
#include "local_service.h"

#include <QHttpMultiPart>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ParlonService;

class TestJsonApi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void readTranslateRequest_data();
    void readTranslateRequest();
    void codes_data();
    void codes();

    void translate_data();
    void translate();
    void multipartForm();
    void detect_data();
    void detect();
    void languagesAndSettings();
    void browserHeaders();
    void compressedWhenAccepted();
    void refusedUnderAbuse();
    void realEngine();

private:
    struct Posted
    {
        Fetched reply;
        QJsonDocument json;
        bool strict = false;
    };
    Posted post(const QByteArray &path, const QByteArray &contentType, const QByteArray &body);

    LocalService m_service{LocalService::Start::Later};
    QNetworkAccessManager m_network;
};

void TestJsonApi::initTestCase()
{
    QVERIFY(m_service.start({u"--engine"_s, u"echo"_s}));
}

void TestJsonApi::cleanupTestCase()
{
    QVERIFY(m_service.stop());
}

TestJsonApi::Posted TestJsonApi::post(const QByteArray &path, const QByteArray &contentType, const QByteArray &body)
{
    QNetworkRequest request(m_service.url(path));
    request.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    QNetworkReply *reply = m_network.post(request, body);
    QSignalSpy done(reply, &QNetworkReply::finished);
    Posted posted;
    posted.reply.finished = done.wait(20000) || reply->isFinished();
    posted.reply.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    posted.reply.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    posted.reply.headers = reply->rawHeaderPairs();
    posted.reply.body = reply->readAll();
    reply->deleteLater();
    QJsonParseError error;
    posted.json = QJsonDocument::fromJson(posted.reply.body, &error);
    posted.strict = error.error == QJsonParseError::NoError && !posted.json.isNull();
    return posted;
}

void TestJsonApi::readTranslateRequest_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status"); // 0: read
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<bool>("html");
    const QByteArray json = "application/json";
    const QByteArray form = "application/x-www-form-urlencoded";
    QTest::newRow("JSON text") << json << QByteArray(R"({"q":"Hi | there","source":"en","target":"es"})") << 0
                               << QStringList{u"Hi | there"_s} << false << false;
    QTest::newRow("JSON list") << json << QByteArray(R"({"q":["a","","c"],"source":"auto","target":"es"})") << 0
                               << QStringList{u"a"_s, QString(), u"c"_s} << true << false;
    QTest::newRow("JSON with charset, html") << QByteArray("application/json; charset=utf-8")
                                             << QByteArray(R"({"q":"<b>x</b>","source":"en","target":"es","format":"html"})")
                                             << 0 << QStringList{u"<b>x</b>"_s} << false << true;
    QTest::newRow("form") << form << QByteArray("q=caf%C3%A9+au+lait&source=fr&target=en") << 0
                          << QStringList{u"café au lait"_s} << false << false;
    QTest::newRow("form, q repeated") << form << QByteArray("source=fr&q=un&target=en&q=deux") << 0
                                      << QStringList{u"un"_s, u"deux"_s} << true << false;
    QTest::newRow("no type read as a form") << QByteArray() << QByteArray("q=x&source=en&target=es") << 0
                                            << QStringList{u"x"_s} << false << false;
    QTest::newRow("missing q") << json << QByteArray(R"({"source":"en","target":"es"})") << 400 << QStringList() << false << false;
    QTest::newRow("empty q") << form << QByteArray("q=&source=en&target=es") << 400 << QStringList() << false << false;
    QTest::newRow("empty list") << json << QByteArray(R"({"q":[],"source":"en","target":"es"})") << 400 << QStringList() << false << false;
    QTest::newRow("q a number") << json << QByteArray(R"({"q":5,"source":"en","target":"es"})") << 400 << QStringList() << false << false;
    QTest::newRow("list of numbers") << json << QByteArray(R"({"q":["a",5],"source":"en","target":"es"})") << 400 << QStringList() << false << false;
    QTest::newRow("missing source") << json << QByteArray(R"({"q":"a","target":"es"})") << 400 << QStringList() << false << false;
    QTest::newRow("missing target") << form << QByteArray("q=a&source=en") << 400 << QStringList() << false << false;
    QTest::newRow("target not a string") << json << QByteArray(R"({"q":"a","source":"en","target":["es"]})") << 400 << QStringList() << false << false;
    QTest::newRow("unknown format") << json << QByteArray(R"({"q":"a","source":"en","target":"es","format":"xml"})") << 400 << QStringList() << false << false;
    QTest::newRow("not JSON") << json << QByteArray("q=a&source=en&target=es") << 400 << QStringList() << false << false;
    QTest::newRow("JSON but not an object") << json << QByteArray(R"(["a"])") << 400 << QStringList() << false << false;
}

void TestJsonApi::readTranslateRequest()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QStringList, texts);
    QFETCH(bool, isList);
    QFETCH(bool, html);
    const auto read = JsonApi::readTranslateRequest(contentType, body);
    if (status != 0) {
        QVERIFY(std::holds_alternative<JsonApi::Error>(read));
        QCOMPARE(std::get<JsonApi::Error>(read).status, status);
        QVERIFY(!std::get<JsonApi::Error>(read).message.isEmpty());
        return;
    }
    QVERIFY2(std::holds_alternative<JsonApi::TranslateRequest>(read),
             std::holds_alternative<JsonApi::Error>(read) ? qPrintable(std::get<JsonApi::Error>(read).message) : "");
    const auto &request = std::get<JsonApi::TranslateRequest>(read);
    QCOMPARE(request.texts, texts);
    QCOMPARE(request.isList, isList);
    QCOMPARE(request.html, html);
}

void TestJsonApi::codes_data()
{
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("catalogue");
    QTest::addColumn<QString>("answered");
    QTest::newRow("plain") << u"es"_s << u"es"_s << u"es"_s;
    QTest::newRow("Hebrew, usual code") << u"he"_s << u"iw"_s << u"he"_s;
    QTest::newRow("Hebrew, catalogue code") << u"iw"_s << u"iw"_s << u"he"_s;
    QTest::newRow("Norwegian Bokmal") << u"nb"_s << u"no"_s << u"nb"_s;
    QTest::newRow("Chinese script tag") << u"zh-Hant"_s << u"zh-TW"_s << u"zh-Hant"_s;
    QTest::newRow("capitals") << u"PT-br"_s << u"pt"_s << u"pt"_s;
    QTest::newRow("unknown") << u"xx"_s << QString() << QString();
}

void TestJsonApi::codes()
{
    QFETCH(QString, sent);
    QFETCH(QString, catalogue);
    QFETCH(QString, answered);
    QCOMPARE(JsonApi::catalogueCode(sent), catalogue);
    if (!catalogue.isEmpty())
        QCOMPARE(JsonApi::apiCode(catalogue), answered);
}

void TestJsonApi::translate_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("answer"); // compared as JSON; "error" values only for presence
    const QByteArray json = "application/json";
    const QByteArray form = "application/x-www-form-urlencoded";
    const QByteArray french = "Bonjour tout le monde, je suis vraiment très heureux de vous voir ici avec nous aujourd'hui.";
    QTest::newRow("JSON, a bar is text") << json << QByteArray(R"({"q":"Cats | dogs","source":"en","target":"es"})") << 200
                                         << QByteArray(R"({"translatedText":"CATS | DOGS"})");
    QTest::newRow("form") << form << QByteArray("q=Hello+world&source=en&target=es") << 200
                          << QByteArray(R"({"translatedText":"HELLO WORLD"})");
    QTest::newRow("list keeps empty items") << json << QByteArray(R"({"q":["one","","  three "],"source":"en","target":"es"})")
                                            << 200 << QByteArray(R"({"translatedText":["ONE","","  THREE "]})");
    QTest::newRow("auto") << json << R"({"q":")" + french + R"(","source":"auto","target":"en"})" << 200
                          << R"({"translatedText":")" + QString::fromUtf8(french).toUpper().toUtf8() + R"(","detectedLanguage":{"language":"fr"}})";
    QTest::newRow("html keeps markup") << json
                                       << QByteArray(R"({"q":"<p title=\"keep\">Hi &amp; <b>bye</b></p>","source":"en","target":"es","format":"html"})")
                                       << 200 << QByteArray(R"({"translatedText":"<p title=\"keep\">HI &amp; <b>BYE</b></p>"})");
    QTest::newRow("usual codes") << json << QByteArray(R"({"q":"a","source":"he","target":"zh-Hant"})") << 200
                                 << QByteArray(R"({"translatedText":"A"})");
    QTest::newRow("missing q") << json << QByteArray(R"({"source":"en","target":"es"})") << 400 << QByteArray(R"({"error":""})");
    QTest::newRow("unknown target") << form << QByteArray("q=a&source=en&target=xx") << 400 << QByteArray(R"({"error":""})");
    QTest::newRow("unknown source") << form << QByteArray("q=a&source=klingon&target=en") << 400 << QByteArray(R"({"error":""})");
    QTest::newRow("broken JSON") << json << QByteArray(R"({"q":"a",)") << 400 << QByteArray(R"({"error":""})");
    QTest::newRow("auto, nothing to tell") << json << QByteArray(R"({"q":"12345","source":"auto","target":"en"})") << 400
                                           << QByteArray(R"({"error":""})");
}

// Compares an answer with the expected JSON: every expected key must be there with the same
// value, except that an expected empty "error" only asks for a message, and "confidence" for a
// number from 0 to 100.
static bool matches(const QJsonValue &got, const QJsonValue &expected, QString *why)
{
    if (expected.isObject()) {
        const QJsonObject want = expected.toObject();
        const QJsonObject have = got.toObject();
        if (!got.isObject()) {
            *why = u"not an object"_s;
            return false;
        }
        for (auto it = want.begin(); it != want.end(); ++it) {
            if (!have.contains(it.key())) {
                *why = u"missing "_s + it.key();
                return false;
            }
            if (it.key() == u"error" && it->toString().isEmpty()) {
                if (have.value(it.key()).toString().isEmpty()) {
                    *why = u"empty error"_s;
                    return false;
                }
                continue;
            }
            if (!matches(have.value(it.key()), *it, why))
                return false;
        }
        for (const QString &key : have.keys()) {
            if (!want.contains(key) && key != u"confidence") {
                *why = u"unexpected "_s + key;
                return false;
            }
            if (key == u"confidence" && !(have.value(key).isDouble() && have.value(key).toDouble() >= 0
                                          && have.value(key).toDouble() <= 100)) {
                *why = u"bad confidence"_s;
                return false;
            }
        }
        return true;
    }
    if (expected.isArray()) {
        const QJsonArray want = expected.toArray();
        const QJsonArray have = got.toArray();
        if (!got.isArray() || have.size() != want.size()) {
            *why = u"array size"_s;
            return false;
        }
        for (qsizetype i = 0; i < want.size(); ++i) {
            if (!matches(have.at(i), want.at(i), why))
                return false;
        }
        return true;
    }
    if (got != expected) {
        *why = u"value %1 instead of %2"_s.arg(got.toVariant().toString(), expected.toVariant().toString());
        return false;
    }
    return true;
}

void TestJsonApi::translate()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QByteArray, answer);
    const Posted posted = post("/translate", contentType, body);
    QCOMPARE(posted.reply.status, status);
    QCOMPARE(posted.reply.contentType, "application/json");
    QVERIFY2(posted.strict, posted.reply.body.constData());
    QString why;
    QVERIFY2(matches(posted.json.object(), QJsonDocument::fromJson(answer).object(), &why),
             qPrintable(why + u": "_s + QString::fromUtf8(posted.reply.body)));
}

void TestJsonApi::multipartForm()
{
    // What a browser's FormData sends.
    auto *parts = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : {std::pair("q", "Good morning"), std::pair("source", "en"), std::pair("target", "es")}) {
        QHttpPart part;
        part.setHeader(QNetworkRequest::ContentDispositionHeader, "form-data; name=\"" + QByteArray(name) + '"');
        part.setBody(value);
        parts->append(part);
    }
    QNetworkReply *reply = m_network.post(QNetworkRequest(m_service.url("/translate")), parts);
    parts->setParent(reply);
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(20000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(u"translatedText"_s).toString(), u"GOOD MORNING"_s);
    reply->deleteLater();
}

void TestJsonApi::detect_data()
{
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("language"); // empty: no detection
    QTest::newRow("form") << QByteArray("application/x-www-form-urlencoded")
                          << "q=" + QUrl::toPercentEncoding(u"Denna text är skriven på svenska och ska kännas igen av tjänsten."_s)
                          << 200 << u"sv"_s;
    QTest::newRow("JSON, usual code") << QByteArray("application/json")
                                      << QByteArray(R"({"q":"זהו טקסט שנכתב בעברית כדי לבדוק את זיהוי השפה של השירות."})")
                                      << 200 << u"he"_s;
    QTest::newRow("nothing to tell") << QByteArray("application/json") << QByteArray(R"({"q":"+++"})") << 200 << QString();
    QTest::newRow("missing q") << QByteArray("application/json") << QByteArray("{}") << 400 << QString();
}

void TestJsonApi::detect()
{
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QFETCH(QString, language);
    const Posted posted = post("/detect", contentType, body);
    QCOMPARE(posted.reply.status, status);
    QVERIFY2(posted.strict, posted.reply.body.constData());
    if (status != 200) {
        QVERIFY(!posted.json.object().value(u"error"_s).toString().isEmpty());
        return;
    }
    const QJsonArray found = posted.json.array();
    QCOMPARE(found.size(), language.isEmpty() ? 0 : 1);
    if (!language.isEmpty()) {
        QCOMPARE(found.at(0)[u"language"_s].toString(), language);
        const double confidence = found.at(0)[u"confidence"_s].toDouble();
        QVERIFY2(confidence > 50 && confidence <= 100, qPrintable(QString::number(confidence)));
    }
}

void TestJsonApi::languagesAndSettings()
{
    Fetched reply = fetch(m_network, m_service.url("/languages"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, "application/json");
    const QJsonArray languages = QJsonDocument::fromJson(reply.body).array();
    QVERIFY(languages.size() > 50);
    bool english = false;
    for (const QJsonValue language : languages) {
        const QString code = language[u"code"_s].toString();
        QVERIFY(!code.isEmpty() && !language[u"name"_s].toString().isEmpty());
        QVERIFY(!language[u"targets"_s].toArray().contains(code));
        QVERIFY2(code != u"iw"_s, "answered with the usual codes");
        if (code == u"en") {
            english = true;
            QVERIFY(language[u"targets"_s].toArray().contains(u"es"_s));
        }
    }
    QVERIFY(english);

    reply = fetch(m_network, m_service.url("/frontend/settings"));
    QCOMPARE(reply.status, 200);
    const QJsonObject settings = QJsonDocument::fromJson(reply.body).object();
    QCOMPARE(settings[u"keyRequired"_s].toBool(true), false);
    QCOMPARE(settings[u"language"_s][u"source"_s][u"code"_s].toString(), u"auto"_s);
    QCOMPARE(settings[u"language"_s][u"target"_s][u"code"_s].toString(), u"en"_s);

    QCOMPARE(fetch(m_network, m_service.url("/languages"), "POST").status, 405);
    QCOMPARE(fetch(m_network, m_service.url("/detect")).status, 405);
}

void TestJsonApi::browserHeaders()
{
    const Fetched preflight = fetch(m_network, m_service.url("/translate"), "OPTIONS", 20000,
                                    {{"Origin", "http://example.test"},
                                     {"Access-Control-Request-Method", "POST"},
                                     {"Access-Control-Request-Headers", "content-type"}});
    QCOMPARE(preflight.status, 204);
    QCOMPARE(preflight.header("Access-Control-Allow-Origin"), "*");
    QVERIFY(preflight.header("Access-Control-Allow-Methods").contains("POST"));
    QVERIFY(preflight.header("Access-Control-Allow-Headers").toLower().contains("content-type"));

    const Posted posted = post("/translate", "application/json", R"({"q":"a","source":"en","target":"es"})");
    QCOMPARE(posted.reply.header("Access-Control-Allow-Origin"), "*");
}

void TestJsonApi::compressedWhenAccepted()
{
    // The list of languages is large; a client that accepts gzip gets it compressed.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET /languages HTTP/1.1\r\nHost: x\r\nAccept-Encoding: gzip\r\nConnection: close\r\n\r\n");
    QByteArray received;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        received += socket.readAll();
    received += socket.readAll();
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    const QByteArray head = received.left(headEnd);
    QVERIFY(head.contains("\r\nContent-Encoding: gzip\r\n"));
    const QByteArray body = received.mid(headEnd + 4);
    QVERIFY(body.startsWith("\x1f\x8b"));
    const Fetched plain = fetch(m_network, m_service.url("/languages")); // decompressed by the client
    QVERIFY(body.size() < plain.body.size() / 3);
    QVERIFY(QJsonDocument::fromJson(plain.body).isArray());
}

void TestJsonApi::refusedUnderAbuse()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"abuse"_s}));
    QNetworkRequest request(service.url("/translate"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = m_network.post(request, R"({"q":"a","source":"en","target":"es"})");
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(20000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 403);
    QVERIFY(!QJsonDocument::fromJson(reply->readAll()).object().value(u"error"_s).toString().isEmpty());
    reply->deleteLater();
    QVERIFY(service.stop());
}

void TestJsonApi::realEngine()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--warm"_s, u"none"_s}));
    QNetworkRequest request(service.url("/translate"));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    QNetworkReply *reply = m_network.post(request, R"({"q":["The house is red.","  Good morning | friends "],"source":"en","target":"es"})");
    QSignalSpy done(reply, &QNetworkReply::finished);
    QVERIFY(done.wait(60000));
    QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    const QJsonArray texts = QJsonDocument::fromJson(reply->readAll()).object().value(u"translatedText"_s).toArray();
    reply->deleteLater();
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0).toString(), u"La casa es roja."_s);
    const QString second = texts.at(1).toString();
    QVERIFY2(second.startsWith(u"  "_s) && second.endsWith(u' ') && second.contains(u'|'), qPrintable(second));
    QVERIFY2(second.contains(u"Buenos"_s, Qt::CaseInsensitive), qPrintable(second));
    QVERIFY(service.stop());
}

QTEST_GUILESS_MAIN(TestJsonApi)
#include "tst_jsonapi.moc"
