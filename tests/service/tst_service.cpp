// SPDX-License-Identifier: MIT
// The parlon-service program over HTTP with the echo engine: the answers as the client reads
// them, the HTTP behaviour, the sample files, page translation and every fault mode.

#include "clientreader.h"
#include "fetch.h"
#include "local_service.h"

#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QTcpSocket>
#include <QTest>

#include <zlib.h>

using namespace Qt::StringLiterals;

// Starts the parlon-service program as a child process through LocalService and checks it only
// from outside: over HTTP, through its log on standard error, through its exit codes and, on
// Linux, through memory figures read from /proc. One shared instance is started in initTestCase
// with the echo engine and serves every test that needs no options of its own. Tests that set
// fault modes, limits or timeouts start a private LocalService and stop it before returning, so
// the shared instance never changes state. Answers are read in two ways. fetch goes through
// QNetworkAccessManager and shows what a client sees, while raw QTcpSocket writes are used where
// the exact bytes on the wire matter. With the echo engine a translation comes back as the source
// text in upper case, so each test can predict the exact answer.
class TestService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();

    void firstLineAndLog();
    void logShowsTextsWhenAsked();
    void translateExample();
    void markersOnMultiRowTexts_data();
    void markersOnMultiRowTexts();
    void requestErrors_data();
    void requestErrors();
    void sourceDetection();
    void detect_data();
    void detect();
    void textPage();
    void pages_data();
    void pages();
    void headRequests();
    void keepAliveAndPipelining();
    void malformedRequest();
    void refusedHeads_data();
    void refusedHeads();
    void chunkedBodies_data();
    void chunkedBodies();
    void connectionCap();
    void clientThatNeverReads();
    void samples_data();
    void samples();
    void archiveIsValid();
    void ranges_data();
    void ranges();
    void bigSampleIsStreamed();
    void pageTranslation();
    void pageTranslationErrors_data();
    void pageTranslationErrors();

    void statusFaults_data();
    void statusFaults();
    void latencyFault();
    void stallFault();
    void dropFault_data();
    void dropFault();
    void emptyFault();
    void malformedFault();
    void abuseFault();
    void unreliableFault();
    void loseMarkerFault();

    void stopsOnTerminate();
    void refusesBadOptions_data();
    void refusesBadOptions();
    void helpAndVersion();
    void exitsWhenIdle();
    void staysWhileAnswering();
    void listensOnTheAddressGiven();

private:
    // Builds a translate target from a language pair and a text. Only the text is percent-encoded
    // here, so callers pass the pair already encoded, as in "en%7Ces" or, for an empty source,
    // "%7Cen".
    QByteArray translatePath(const QByteArray &pair, const QString &text) const;

    // Constructed unstarted because its arguments are only given in initTestCase; all tests using
    // it share the one running process and its growing error output.
    LocalService m_service{LocalService::Start::Later};
    // One manager passed to every fetch call, including those aimed at the privately started
    // services.
    QNetworkAccessManager m_network;
};

QByteArray TestService::translatePath(const QByteArray &pair, const QString &text) const
{
    // Only path and query are produced, so the same target works with url() of any service or on a
    // raw request line.
    return "/ajax/services/language/translate?v=1.0&langpair=" + pair + "&q=" + ClientReader::encode(text);
}

void TestService::initTestCase()
{
    // Only the engine is chosen here; everything else stays at what LocalService and the program
    // use by default.
    QVERIFY(m_service.start({u"--engine"_s, u"echo"_s}));
}

void TestService::cleanupTestCase()
{
    // stop must succeed, so a shared service that ended badly during the run fails here at the
    // end.
    QVERIFY(m_service.stop());
}

void TestService::firstLineAndLog()
{
    // The first line the program prints names the loopback address and the port actually bound.
    QCOMPARE(m_service.firstLine(), "listening on http://127.0.0.1:" + QByteArray::number(m_service.port()));
    // The texts users send stay out of the log: only their length is shown.
    const QByteArray target = "/ajax/services/language/detect?v=1.0&q=Hej+p%C3%A5+dig%2";
    QCOMPARE(rawFetch(m_service.port(), target).status, 200);
    // The logged figure counts the query value as sent, still encoded: "Hej+p%C3%A5+dig%2" is 17
    // characters, its trailing "%2" being an escape cut short.
    QTRY_VERIFY(m_service.errorOutput().contains("GET /ajax/services/language/detect?v=1.0&q=<17 bytes> 200 "));
    // Checking for "Hej" shows that the text itself, in any form containing those letters, never
    // reached the log.
    QVERIFY(!m_service.errorOutput().contains("Hej"));

    // A long target is cut, so that one request cannot flood the log.
    const QByteArray longTarget = "/nothing?" + QByteArray(4000, 'x');
    QCOMPARE(rawFetch(m_service.port(), longTarget).status, 404);
    // The cut target ends in "..." before the status, so a query of 4000 characters appears only
    // in part.
    QTRY_VERIFY(m_service.errorOutput().contains("... 404 "));
    // Every log line written so far is checked, not only this request's, so an oversized line from
    // any earlier request also fails here.
    for (const QByteArray &line : m_service.errorOutput().split('\n'))
        QVERIFY2(line.size() < 700, line.left(100).constData());
}

void TestService::logShowsTextsWhenAsked()
{
    // A private service, because --log-text changes logging for the whole process and must not
    // reach the shared instance.
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--log-text"_s}));
    const QByteArray target = "/ajax/services/language/detect?v=1.0&q=Hej+p%C3%A5+dig";
    QCOMPARE(rawFetch(service.port(), target).status, 200);
    // With --log-text the full encoded target appears as sent, in place of the length shown in
    // firstLineAndLog.
    QTRY_VERIFY(service.errorOutput().contains("GET " + target + " 200 "));
    QVERIFY(service.stop());
}

void TestService::translateExample()
{
    // The text holds two rows divided by an encoded '|' (%7C), each with a trailing space; the
    // echo engine keeps the marker and both spaces.
    const Fetched reply = fetch(m_network, m_service.url("/ajax/services/language/translate?v=1.0&langpair=en%7Ces&q=Hello+world+%7CGood+day+"));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, "text/javascript; charset=utf-8");
    // Compared byte for byte, including the uneven spacing around the colons, so any change to how
    // the JSON is written fails here even if a parser would accept it.
    QCOMPARE(reply.body, "{\"responseData\": {\"translatedText\":\"HELLO WORLD |GOOD DAY \"}, \"responseDetails\": null, "
                         "\"responseStatus\": 200}");
}

void TestService::markersOnMultiRowTexts_data()
{
    // Each text is split into rows by its '|' markers, and the answer must have the same rows in
    // the same order.
    QTest::addColumn<QString>("text");
    QTest::newRow("rows") << u"First row |second row |third row "_s;
    QTest::newRow("empty rows") << u"a ||| |b "_s;
    QTest::newRow("row starting with a space") << u"x | indented "_s;
    // Markers at both ends give an empty first and last row, which split() keeps, so three rows
    // are expected.
    QTest::newRow("marker at both ends") << u"|middle|"_s;
    QTest::newRow("quotes and tags") << u"say \"hi\" |<b>bold</b> |a = b & c "_s;
    QTest::newRow("non-Latin") << u"på svenska |中文 |עברית "_s;
}

void TestService::markersOnMultiRowTexts()
{
    QFETCH(QString, text);
    const Fetched reply = fetch(m_network, m_service.url(translatePath("en%7Ces", text)));
    QCOMPARE(reply.status, 200);
    const QString translated = ClientReader::translationOf(reply.text());
    const QStringList sourceRows = text.split(u'|');
    const QStringList rows = translated.split(u'|');
    // Counts are compared first: with a marker lost or added, the loop below would compare rows
    // that do not belong together.
    QCOMPARE(rows.size(), sourceRows.size());
    // Each row must equal its source in upper case with spaces kept, e.g. " indented " becomes "
    // INDENTED ".
    for (qsizetype i = 0; i < rows.size(); ++i)
        QCOMPARE(rows.at(i), sourceRows.at(i).toUpper());
}

void TestService::requestErrors_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QString>("details");
    // A missing langpair, one without '|' and one with nothing after the '|' all fail with the
    // same message.
    QTest::newRow("no pair") << QByteArray("/ajax/services/language/translate?v=1.0&q=Hello") << u"invalid translation language pair"_s;
    QTest::newRow("no bar") << QByteArray("/ajax/services/language/translate?v=1.0&langpair=en&q=Hello") << u"invalid translation language pair"_s;
    QTest::newRow("no target") << QByteArray("/ajax/services/language/translate?v=1.0&langpair=en%7C&q=Hello") << u"invalid translation language pair"_s;
    QTest::newRow("no text") << QByteArray("/ajax/services/language/translate?v=1.0&langpair=en%7Csv&q=") << u"invalid text"_s;
}

void TestService::requestErrors()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, details);
    const Fetched reply = fetch(m_network, m_service.url(target));
    // Request errors still come with HTTP 200; the failure is carried inside the JSON, in
    // responseDetails and a responseStatus of 400.
    QCOMPARE(reply.status, 200);
    // With no translation to give, translatedText reads as empty.
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::TranslatedText), QString());
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::ResponseDetails), details);
    QVERIFY(reply.body.endsWith("\"responseStatus\": 400}"));
}

void TestService::sourceDetection()
{
    const QString swedish = u"Denna text är skriven på Svenska, och översattes just nu till det språk du valde."_s;
    // "%7Cen" leaves the source empty, so the service detects it and reports the result in
    // detectedSourceLanguage beside the translation.
    Fetched reply = fetch(m_network, m_service.url(translatePath("%7Cen", swedish)));
    QCOMPARE(ClientReader::translationOf(reply.text()), swedish.toUpper());
    QVERIFY(reply.body.contains("\"detectedSourceLanguage\":\"sv\""));

    // Digits alone give nothing to detect from, so the translation is refused and a message is
    // given in responseDetails.
    reply = fetch(m_network, m_service.url(translatePath("%7Cen", u"12345"_s)));
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::ResponseDetails),
             u"could not reliably detect source language"_s);
}

void TestService::detect_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("reliable");
    QTest::newRow("Swedish sample") << "q=" + ClientReader::encode(u"Denna text är skriven på Svenska, och översattes just nu till det språk du valde."_s)
                                    << u"sv"_s << u"true"_s;
    // The query ends in "%C3", the first byte of a two-byte UTF-8 character, so decoding must cope
    // with an escape cut off at the end and still find Swedish in the rest.
    QTest::newRow("cut inside an escape") << "q=" + ClientReader::encode(u"Denna text är skriven på Svenska, och översattes just nu till"_s) + "+det+spr%C3"
                                          << u"sv"_s << u"true"_s;
    // A lone trailing '%' with no hex digits is the same case cut one step earlier.
    QTest::newRow("cut after the percent") << "q=" + ClientReader::encode(u"Dette er en tekst skrevet på norsk bokmål, og den brukes til å teste tjenesten vår"_s) + "%"
                                           << u"no"_s << u"true"_s;
    // "%2B%2B%2B" decodes to "+++", which has no letters, so no language is found and isReliable
    // is false.
    QTest::newRow("nothing to tell") << QByteArray("q=%2B%2B%2B") << QString() << u"false"_s;
    // With no q parameter at all, the answer is the same as for text with nothing to tell, not an
    // error.
    QTest::newRow("no text") << QByteArray() << QString() << u"false"_s;
}

void TestService::detect()
{
    QFETCH(QByteArray, query);
    QFETCH(QString, language);
    QFETCH(QString, reliable);
    // The target is handed to rawFetch as a byte string rather than a QUrl, so the broken escapes
    // are sent as written.
    const Fetched reply = rawFetch(m_service.port(), "/ajax/services/language/detect?v=1.0&" + query);
    QVERIFY(reply.finished);
    QCOMPARE(reply.status, 200);
    // The body must be valid JSON in every row, even when the input is cut inside an escape.
    QVERIFY(!QJsonDocument::fromJson(reply.body).isNull());
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::Language), language);
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::IsReliable), reliable);
    bool ok = false;
    const double confidence = ClientReader::readField(reply.text(), ClientReader::Field::Confidence).toDouble(&ok);
    // Confidence must parse as a number from 0 to 1 in every row, including rows where no language
    // is found.
    QVERIFY(ok && confidence >= 0 && confidence <= 1);
}

void TestService::textPage()
{
    const QString text = u"Hello \"world\" |<b>tag</b> #fff |end "_s;
    // This page takes sl, tl and a text parameter, and answers with an HTML page rather than JSON.
    const Fetched reply = fetch(m_network, m_service.url("/translate_t?sl=en&tl=es&text=" + ClientReader::encode(text)));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, "text/html; charset=utf-8");
    // The quotes, tag and '#' in the text must come through the page and these two readers
    // unchanged apart from upper case.
    QCOMPARE(ClientReader::replaceEscapes(ClientReader::scrapeTranslation(reply.text())), text.toUpper());
}

void TestService::pages_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contains");
    QTest::addColumn<int>("postStatus");
    // Each known page answers only GET and HEAD, so POST gives 405.
    QTest::newRow("home") << QByteArray("/") << 200 << QByteArray("parlon-service") << 405;
    QTest::newRow("terms") << QByteArray("/terms") << 200 << QByteArray("Terms of use") << 405;
    QTest::newRow("errors") << QByteArray("/errors") << 200 << QByteArray("invalid translation language pair") << 405;
    // An unknown path gives 404 to POST as well.
    QTest::newRow("unknown") << QByteArray("/nothing/here") << 404 << QByteArray("Not found") << 404;
    // Under /samples/ an unknown name gives 404 to GET but 405 to POST, so there the method
    // decides before the name does.
    QTest::newRow("unknown sample") << QByteArray("/samples/other.bin") << 404 << QByteArray("Not found") << 405;
}

void TestService::pages()
{
    QFETCH(QByteArray, path);
    QFETCH(int, status);
    QFETCH(QByteArray, contains);
    QFETCH(int, postStatus);
    const Fetched reply = fetch(m_network, m_service.url(path));
    QCOMPARE(reply.status, status);
    // Even the 404 answer is an HTML page.
    QVERIFY(reply.contentType.startsWith("text/html"));
    QVERIFY(reply.body.contains(contains));

    const Fetched posted = fetch(m_network, m_service.url(path), "POST");
    QCOMPARE(posted.status, postStatus);
    // Allow is checked only with 405, where it must list exactly the two methods served.
    if (postStatus == 405)
        QCOMPARE(posted.header("Allow"), "GET, HEAD");
}

void TestService::headRequests()
{
    // HEAD on the 1 MiB sample must announce the full size, 1048576 bytes, and send no body.
    Fetched reply = fetch(m_network, m_service.url("/samples/setup.exe"), "HEAD");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Length"), "1048576");
    QVERIFY(reply.body.isEmpty());

    const QByteArray target = translatePath("en%7Ces", u"Hello"_s);
    const Fetched get = fetch(m_network, m_service.url(target));
    // The GET comes first, so its body length can be compared with the Content-Length that HEAD
    // announces for the same target.
    reply = fetch(m_network, m_service.url(target), "HEAD");
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.header("Content-Length"), QByteArray::number(get.body.size()));
    QVERIFY(reply.body.isEmpty());
}

// Reads exactly one answer with a Content-Length from a socket.
static QByteArray readAnswer(QTcpSocket &socket, QByteArray &buffer)
{
    while (true) {
        // Nothing is parsed until the blank line that ends the head has arrived, since a partial
        // head may lack the length.
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            const QByteArray head = buffer.left(end);
            // The head is searched in lower case, and the value runs from after "content-length: "
            // (16 characters) to the end of that header line.
            const qsizetype at = head.toLower().indexOf("content-length: ");
            // Example: with "Content-Length: 95" in the head, the answer is complete once the
            // buffer holds end + 4 + 95 bytes.
            const qsizetype length = head.mid(at + 16, head.indexOf("\r\n", at) - at - 16).toLongLong();
            if (buffer.size() >= end + 4 + length) {
                const QByteArray answer = buffer.left(end + 4 + length);
                // Bytes past this answer stay in buffer, because pipelined answers can arrive in
                // the same read; callers therefore pass the same buffer to each call.
                buffer.remove(0, answer.size());
                return answer;
            }
        }
        // After ten seconds without new data an empty array is returned, which fails the callers'
        // startsWith checks.
        if (!socket.waitForReadyRead(10000))
            return {};
        buffer += socket.readAll();
    }
}

void TestService::keepAliveAndPipelining()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service.port());
    QVERIFY(socket.waitForConnected(5000));
    // Three requests in one write: the answers come back complete and in order.
    socket.write("GET " + translatePath("en%7Ces", u"one"_s) + " HTTP/1.1\r\nHost: x\r\n\r\n"
                 "GET " + translatePath("en%7Ces", u"two"_s) + " HTTP/1.1\r\nHost: x\r\n\r\n"
                 "GET /terms HTTP/1.1\r\nHost: x\r\n\r\n");
    // One buffer for all three reads, as the answers may arrive together and readAnswer leaves the
    // later ones in it.
    QByteArray buffer;
    const QByteArray first = readAnswer(socket, buffer);
    const QByteArray second = readAnswer(socket, buffer);
    const QByteArray third = readAnswer(socket, buffer);
    QVERIFY(first.startsWith("HTTP/1.1 200 OK\r\n"));
    // keep-alive in the first answer shows that the connection was kept for the requests queued
    // behind it.
    QVERIFY(first.contains("Connection: keep-alive"));
    // The answer ends exactly at the JSON, so its Content-Length covers the body and none of the
    // next answer.
    QVERIFY(first.endsWith("\"translatedText\":\"ONE\"}, \"responseDetails\": null, \"responseStatus\": 200}"));
    QVERIFY(second.contains("\"translatedText\":\"TWO\""));
    QVERIFY(third.contains("<h1>Terms of use</h1>"));

    // The same connection still serves; "Connection: close" ends it after the answer.
    socket.write("GET / HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    const QByteArray last = readAnswer(socket, buffer);
    QVERIFY(last.contains("Connection: close"));
    // The service itself closes the connection after the answer, which the client sees as its
    // socket becoming unconnected.
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
}

void TestService::malformedRequest()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service.port());
    QVERIFY(socket.waitForConnected(5000));
    // A request line of a single word, with no target or version.
    socket.write("NONSENSE\r\n\r\n");
    QByteArray buffer;
    // Even the 400 answer carries a Content-Length, since readAnswer returns nothing without one;
    // the connection is then closed.
    QVERIFY(readAnswer(socket, buffer).startsWith("HTTP/1.1 400 Bad Request\r\n"));
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
}

// Reads everything a socket receives until the server closes it.
static QByteArray readUntilClosed(QTcpSocket &socket, int timeoutMs = 10000)
{
    QByteArray received;
    QElapsedTimer clock;
    clock.start();
    // Stops when the server closes or after timeoutMs; each wait lasts at most 200 ms, so a close
    // is noticed within that time.
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < timeoutMs) {
        socket.waitForReadyRead(200);
        received += socket.readAll();
    }
    // A final readAll picks up data that arrived together with the close.
    return received + socket.readAll();
}

void TestService::refusedHeads_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::newRow("differing lengths") // the second length would make the body a request of its own
        << QByteArray("POST /detect HTTP/1.1\r\nHost: x\r\nContent-Length: 0\r\nContent-Length: 35\r\n\r\n"
                      "GET /terms HTTP/1.1\r\nHost: x\r\n\r\n") << 400;
    // "3, 4" puts two different lengths into one header and is refused like two separate headers.
    QTest::newRow("differing lengths in one header")
        << QByteArray("POST /detect HTTP/1.1\r\nHost: x\r\nContent-Length: 3, 4\r\n\r\nq=ab") << 400;
    // Content-Length takes plain decimal digits only; a sign here or a 0x prefix in the next row
    // gives 400.
    QTest::newRow("signed length") << QByteArray("POST /detect HTTP/1.1\r\nHost: x\r\nContent-Length: +5\r\n\r\nq=abc") << 400;
    QTest::newRow("hexadecimal length") << QByteArray("POST /detect HTTP/1.1\r\nHost: x\r\nContent-Length: 0x5\r\n\r\nq=abc") << 400;
    // HTTP/1.1 requires Host, HTTP/1.0 does not (see the last row).
    QTest::newRow("HTTP/1.1 without Host") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("two Hosts") << QByteArray("GET / HTTP/1.1\r\nHost: a\r\nHost: b\r\n\r\n") << 400;
    // 99999999999 bytes exceeds the body limit, so the answer is 413 without any body being sent.
    QTest::newRow("body too large") << QByteArray("POST /detect HTTP/1.1\r\nHost: x\r\nContent-Length: 99999999999\r\n\r\n") << 413;
    // A coding besides chunked is not implemented: 501.
    QTest::newRow("coding other than chunked") << QByteArray("POST /detect HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n") << 501;
    // What stays allowed:
    QTest::newRow("equal lengths") << QByteArray("POST /detect HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\nContent-Length: 3\r\n"
                                                 "Connection: close\r\n\r\nq=x") << 200;
    // A request without Host is still served when it says HTTP/1.0.
    QTest::newRow("HTTP/1.0 without Host") << QByteArray("GET /terms HTTP/1.0\r\n\r\n") << 200;
}

void TestService::refusedHeads()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write(request);
    const QByteArray received = readUntilClosed(socket);
    QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), received.left(200).constData());
    QCOMPARE(received.count("HTTP/1.1 "), 1); // one answer, and the connection closed after it
    // For refusals, the pipelined GET /terms behind the head must not have been answered.
    if (status >= 400)
        QVERIFY(!received.contains("Terms of use"));
}

void TestService::chunkedBodies_data()
{
    QTest::addColumn<QByteArray>("transferEncoding");
    QTest::addColumn<QByteArray>("otherHeaders");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("status");

    // The JSON is 48 bytes; split at 10 it gives chunks of 0xa and 0x26 bytes, so inTwo begins
    // "a\r\n" and its second size line is "26".
    const QByteArray json = R"({"q":"chunked text","source":"en","target":"es"})";
    // Chunk sizes are written in lower-case hexadecimal with no prefix.
    const auto size = [](qsizetype n) { return QByteArray::number(n, 16); };
    const QByteArray first = json.left(10), rest = json.mid(10);
    const QByteArray inTwo = size(first.size()) + "\r\n" + first + "\r\n" + size(rest.size()) + "\r\n" + rest + "\r\n0\r\n\r\n";

    QTest::newRow("in two chunks") << QByteArray("chunked") << QByteArray() << inTwo << 200;
    // Leading zeros ("0030"), extensions after ';', an extension on the last chunk and a trailer
    // field must all be accepted, and the coding name is matched without regard to case.
    QTest::newRow("upper-case size with zeros, extensions, trailer")
        << QByteArray("Chunked") << QByteArray()
        << "00" + size(json.size()).toUpper() + " ; part=1;x\r\n" + json + "\r\n0;last\r\nChecksum: none\r\n\r\n" << 200;
    // This row and the five after it break the size line itself: it is not hexadecimal, has a
    // sign, a 0x prefix or a leading blank, is empty, or ends with LF alone.
    QTest::newRow("size not hexadecimal") << QByteArray("chunked") << QByteArray() << QByteArray("zz\r\n") << 400;
    QTest::newRow("signed size") << QByteArray("chunked") << QByteArray() << QByteArray("+5\r\nabcde\r\n0\r\n\r\n") << 400;
    QTest::newRow("size with 0x") << QByteArray("chunked") << QByteArray() << QByteArray("0x5\r\nabcde\r\n0\r\n\r\n") << 400;
    QTest::newRow("blank before size") << QByteArray("chunked") << QByteArray() << QByteArray(" 5\r\nabcde\r\n0\r\n\r\n") << 400;
    QTest::newRow("no size") << QByteArray("chunked") << QByteArray() << QByteArray("\r\nabcde\r\n0\r\n\r\n") << 400;
    QTest::newRow("bare LF after size") << QByteArray("chunked") << QByteArray() << QByteArray("5\nabcde\r\n0\r\n\r\n") << 400;
    // Size 3 with five data bytes leaves "de" where the CRLF after the data should be.
    QTest::newRow("more data than its size") << QByteArray("chunked") << QByteArray() << QByteArray("3\r\nabcde\r\n0\r\n\r\n") << 400;
    QTest::newRow("control character in extension") << QByteArray("chunked") << QByteArray() << QByteArray("5;a\x01\r\nabcde\r\n") << 400;
    QTest::newRow("trailer line without name") << QByteArray("chunked") << QByteArray() << QByteArray("0\r\nno field\r\n\r\n") << 400;
    // A size line of 5001 digits that never ends is refused rather than read without bound.
    QTest::newRow("endless size line") << QByteArray("chunked") << QByteArray() << "1" + QByteArray(5000, '0') << 400;
    // Content-Length beside chunked is refused, as the two would disagree on where the body ends.
    QTest::newRow("Content-Length beside chunked") << QByteArray("chunked") << QByteArray("Content-Length: 4\r\n") << inTwo << 400;
    // chunked must be the last coding listed.
    QTest::newRow("chunked not last") << QByteArray("chunked, gzip") << QByteArray() << inTwo << 400;
    // 0x1000001 is 16777217 bytes, one past 16 MiB, refused from the size line alone.
    QTest::newRow("size beyond the limit") << QByteArray("chunked") << QByteArray() << QByteArray("1000001\r\n") << 413;
    // 0xffffff, 16777215 bytes, passes alone, but the next size of 2 brings the total to 16777217,
    // so the limit applies to the chunks together.
    QTest::newRow("chunks beyond the limit together")
        << QByteArray("chunked") << QByteArray() << QByteArray("ffffff\r\n") + QByteArray(0xffffff, 'a') + "\r\n2\r\n" << 413;
    // Twenty-one hex digits exceed 64 bits; the size must be refused as too large and not wrap
    // around.
    QTest::newRow("size that would overflow") << QByteArray("chunked") << QByteArray() << QByteArray("fffffffffffffffffffff\r\n") << 413;
}

void TestService::chunkedBodies()
{
    QFETCH(QByteArray, transferEncoding);
    QFETCH(QByteArray, otherHeaders);
    QFETCH(QByteArray, body);
    QFETCH(int, status);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_service.port());
    QVERIFY(socket.waitForConnected(5000));
    // Connection: close lets readUntilClosed return after the one answer.
    socket.write("POST /translate HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nConnection: close\r\n"
                 "Transfer-Encoding: " + transferEncoding + "\r\n" + otherHeaders + "\r\n" + body);
    const QByteArray received = readUntilClosed(socket);
    QVERIFY2(received.startsWith("HTTP/1.1 " + QByteArray::number(status) + ' '), received.left(200).constData());
    QCOMPARE(received.count("HTTP/1.1 "), 1);
    // Only a successful answer is checked for content: the text from both chunks joined and
    // upper-cased.
    if (status == 200)
        QVERIFY2(received.contains(R"("translatedText":"CHUNKED TEXT")"), received.constData());
}

void TestService::connectionCap()
{
    LocalService service(LocalService::Start::Later);
    // A private service that allows two connections at a time.
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--max-connections"_s, u"2"_s}));
    QTcpSocket first, second;
    QByteArray buffer;
    // Both connections stay open after their answers, so they hold the two slots for the rest of
    // the test.
    for (QTcpSocket *socket : {&first, &second}) {
        socket->connectToHost(QHostAddress::LocalHost, service.port());
        QVERIFY(socket->waitForConnected(5000));
        socket->write("GET /terms HTTP/1.1\r\nHost: x\r\n\r\n");
        // One buffer serves both sockets, which works because readAnswer removes each answer whole
        // and nothing else is sent on either socket.
        QVERIFY(readAnswer(*socket, buffer).startsWith("HTTP/1.1 200 "));
    }
    // Beyond the cap: told at once, and closed.
    QTcpSocket third;
    third.connectToHost(QHostAddress::LocalHost, service.port());
    // The third connection is still accepted at TCP level; the refusal arrives as an HTTP 503
    // answer.
    QVERIFY(third.waitForConnected(5000));
    third.write("GET /terms HTTP/1.1\r\nHost: x\r\n\r\n");
    const QByteArray refusal = readUntilClosed(third);
    QVERIFY2(refusal.startsWith("HTTP/1.1 503 "), refusal.left(100).constData());
    QCOMPARE(third.state(), QAbstractSocket::UnconnectedState);

    // A closed connection makes room again.
    first.disconnectFromHost();
    // QTRY repeats the fetch until the service has noticed the closed connection and freed its
    // slot.
    QTRY_COMPARE(rawFetch(service.port(), "/terms").status, 200);
    QVERIFY(service.stop());
}

// In sanitizer builds freed memory is held back on purpose (256 MB by default); keep that small
// so that a figure of resident memory shows what the service itself holds.
static void keepSanitizerQuarantineSmall(LocalService &service)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(u"ASAN_OPTIONS"_s);
    // Existing options are kept, and quarantine_size_mb=8 is appended with ':' as the separator.
    environment.insert(u"ASAN_OPTIONS"_s, (sanitizer.isEmpty() ? QString() : sanitizer + u':') + u"quarantine_size_mb=8"_s);
    // Must be called before start, since a process environment only takes effect when the process
    // is launched.
    service.process().setProcessEnvironment(environment);
}

static qint64 residentKiB(qint64 pid, const QByteArray &field)
{
    // Reads the Linux status file of the process, whose lines look like "VmRSS:  12345 kB";
    // returns the figure in KiB, or -1 when the file cannot be opened or the field is missing.
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // Matching field followed by ':' keeps the name from matching a longer field name that
        // merely starts with it; the first word after the colon is the number.
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void TestService::clientThatNeverReads()
{
    // A client sends request after request and never reads an answer: the service stops reading
    // from it (its memory stays flat), and gives the connection up once its answer stops moving.
    LocalService service(LocalService::Start::Later);
    // Before start, so that the setting reaches the service process.
    keepSanitizerQuarantineSmall(service);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--connection-timeout"_s, u"2"_s}));
    const qint64 pid = service.process().processId();
    // VmRSS now gives the baseline; VmHWM later gives the peak since start, so their difference
    // bounds the growth during the flood.
    const qint64 before = residentKiB(pid, "VmRSS");
    QVERIFY(before > 0);

    QTcpSocket socket;
    // With a one-byte buffer the client takes in almost none of the answers, so they pile up on
    // the service's side.
    socket.setReadBufferSize(1); // takes almost nothing from the system
    qint64 sent = 0;
    // sent adds up the bytes the client's socket has handed on; once the service stops reading,
    // this figure stops growing.
    connect(&socket, &QTcpSocket::bytesWritten, this, [&sent](qint64 bytes) { sent += bytes; });
    socket.connectToHost(QHostAddress::LocalHost, service.port());
    QVERIFY(socket.waitForConnected(5000));
    const QByteArray request = "GET /languages HTTP/1.1\r\nHost: x\r\n\r\n"; // about 60 KB each
    // The request is 36 bytes, so the flood repeats it 1864135 times, 67108860 bytes in all.
    const QByteArray flood = request.repeated(64 * 1024 * 1024 / request.size());
    socket.write(flood);
    // With --connection-timeout 2 the service must drop the connection once its answers stop
    // moving; up to 20 s is allowed.
    QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QAbstractSocket::UnconnectedState, 20000);
    // Less than half the flood leaving the client shows that the service stopped reading from it.
    QVERIFY2(sent < flood.size() / 2, qPrintable(u"%1 bytes taken"_s.arg(sent)));
    const qint64 peak = residentKiB(pid, "VmHWM");
    // Taking the whole flood would grow the service by far more than 64 MB. With the address
    // sanitizer the same work costs more (shadow memory, guard zones, the freed memory held
    // back): the bound leaves room for that, still well short of the flood.
#if defined(__SANITIZE_ADDRESS__)
    constexpr qint64 growthBoundKiB = 48 * 1024;
#else
    constexpr qint64 growthBoundKiB = 32 * 1024;
#endif
    // The growth is measured from the baseline to the peak, so memory freed before the check still
    // counts.
    QVERIFY2(peak - before < growthBoundKiB, qPrintable(u"grew by %1 KiB"_s.arg(peak - before)));
    // The service must still answer a new connection at once.
    QCOMPARE(rawFetch(service.port(), "/terms").status, 200); // and everyone else is still served
    QVERIFY(service.stop());
}

void TestService::samples_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<int>("maximum");
    // minimum and maximum bound the body size in bytes; setup.exe must be exactly 1 MiB.
    QTest::newRow("picture") << QByteArray("picture.jpg") << QByteArray("image/jpeg") << 40 * 1024 << 52 * 1024;
    QTest::newRow("archive") << QByteArray("archive.zip") << QByteArray("application/zip") << 500 * 1024 << 560 * 1024;
    QTest::newRow("setup") << QByteArray("setup.exe") << QByteArray("application/octet-stream") << 1024 * 1024 << 1024 * 1024;
}

void TestService::samples()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, contentType);
    QFETCH(int, minimum);
    QFETCH(int, maximum);
    const Fetched reply = fetch(m_network, m_service.url("/samples/" + name));
    QCOMPARE(reply.status, 200);
    QCOMPARE(reply.contentType, contentType);
    QVERIFY2(reply.body.size() >= minimum && reply.body.size() <= maximum, QByteArray::number(reply.body.size()).constData());
    QCOMPARE(reply.header("Accept-Ranges"), "bytes");
    // A second fetch must give identical bytes.
    QCOMPARE(fetch(m_network, m_service.url("/samples/" + name)).body, reply.body); // the same every time
    if (name == "picture.jpg") {
        QImage picture;
        QVERIFY(picture.loadFromData(reply.body, "JPEG"));
        // A real JPEG of 640 by 400 pixels.
        QCOMPARE(picture.size(), QSize(640, 400));
    } else if (name == "setup.exe") {
        // "MZ" is how a Windows executable starts.
        QVERIFY(reply.body.startsWith("MZ"));
    }
}

static quint32 le32(const QByteArray &data, qsizetype at)
{
    // Each byte is cast to quint8 first, so a char above 127 does not sign-extend into the higher
    // bits.
    return quint32(quint8(data[at])) | quint32(quint8(data[at + 1])) << 8 | quint32(quint8(data[at + 2])) << 16
        | quint32(quint8(data[at + 3])) << 24;
}

static quint16 le16(const QByteArray &data, qsizetype at)
{
    // Same casting as le32, for a 16-bit field.
    return quint16(quint8(data[at]) | quint8(data[at + 1]) << 8);
}

void TestService::archiveIsValid()
{
    const QByteArray zip = fetch(m_network, m_service.url("/samples/archive.zip")).body;
    // The end-of-central-directory record is taken to be the last 22 bytes, which holds when the
    // archive has no comment.
    const qsizetype end = zip.size() - 22;
    QCOMPARE(le32(zip, end), 0x06054b50u);
    // The total entry count sits at offset 10 of that record, the start of the central directory
    // at offset 16.
    const int count = le16(zip, end + 10);
    QCOMPARE(count, 3);
    qsizetype entry = le32(zip, end + 16);
    for (int i = 0; i < count; ++i) {
        // Each central entry has 46 fixed bytes and then the name: method at 10, CRC-32 at 16,
        // packed and unpacked sizes at 20 and 24, name length at 28, local header offset at 42.
        QCOMPARE(le32(zip, entry), 0x02014b50u);
        const quint16 method = le16(zip, entry + 10);
        const quint32 crc = le32(zip, entry + 16);
        const quint32 packed = le32(zip, entry + 20);
        const quint32 size = le32(zip, entry + 24);
        const quint16 nameLength = le16(zip, entry + 28);
        const qsizetype local = le32(zip, entry + 42);
        QCOMPARE(le32(zip, local), 0x04034b50u);
        // The data begins after the 30-byte local header, its name and its extra field, whose
        // lengths sit at offsets 26 and 28.
        const qsizetype data = local + 30 + le16(zip, local + 26) + le16(zip, local + 28);
        QByteArray content = zip.mid(data, packed);
        if (method == 8) {
            QByteArray inflated(size, '\0');
            z_stream stream = {};
            // Method 8 is deflate; windowBits -15 makes zlib read raw deflate data with no zlib
            // header, as ZIP stores it.
            QCOMPARE(inflateInit2(&stream, -15), Z_OK);
            stream.next_in = reinterpret_cast<Bytef *>(content.data());
            stream.avail_in = uInt(content.size());
            stream.next_out = reinterpret_cast<Bytef *>(inflated.data());
            stream.avail_out = uInt(inflated.size());
            // With output sized to the recorded size, Z_FINISH must end the stream in a single
            // call.
            QCOMPARE(inflate(&stream, Z_FINISH), Z_STREAM_END);
            inflateEnd(&stream);
            content = inflated;
        } else {
            // Any other method must be 0, stored without compression.
            QCOMPARE(method, quint16(0));
        }
        QCOMPARE(quint32(content.size()), size);
        // The CRC-32 of the unpacked content must equal the one recorded in the directory.
        QCOMPARE(quint32(crc32(0, reinterpret_cast<const Bytef *>(content.constData()), uInt(content.size()))), crc);
        // Stepping by 46 plus the name length presumes entries with no extra field or comment.
        entry += 46 + nameLength;
    }
}

void TestService::ranges_data()
{
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentRange");
    QTest::addColumn<qint64>("length");
    // service-pack.exe is 331350016 bytes, so its last byte has offset 331350015.
    const QByteArray size = QByteArray::number(331350016);
    // From 331350000 to the end: 331350016 - 331350000 = 16 bytes.
    QTest::newRow("tail of the big file") << QByteArray("bytes=331350000-") << 206 << "bytes 331350000-331350015/" + size << qint64(16);
    // A suffix range: the last 10 bytes, offsets 331350006 to 331350015.
    QTest::newRow("last bytes") << QByteArray("bytes=-10") << 206 << "bytes 331350006-331350015/" + size << qint64(10);
    QTest::newRow("middle") << QByteArray("bytes=100-199") << 206 << "bytes 100-199/" + size << qint64(100);
    QTest::newRow("past the end") << QByteArray("bytes=331350016-") << 416 << "bytes */" + size << qint64(-1);
    // More than one range is answered with the whole file and no Content-Range.
    QTest::newRow("several ranges give all") << QByteArray("bytes=0-1,5-6") << 200 << QByteArray() << qint64(-1);
}

void TestService::ranges()
{
    QFETCH(QByteArray, range);
    QFETCH(int, status);
    QFETCH(QByteArray, contentRange);
    QFETCH(qint64, length);
    // The 200 case uses HEAD, so the 316 MB file is not downloaded to check a header.
    const Fetched reply = fetch(m_network, m_service.url("/samples/service-pack.exe"), status == 200 ? "HEAD" : "GET", 20000,
                                {{"Range", range}});
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Content-Range"), contentRange);
    // A length of -1 means the body size is not checked for that row.
    if (length >= 0)
        QCOMPARE(reply.body.size(), length);
    if (status == 200)
        QCOMPARE(reply.header("Content-Length"), QByteArray::number(331350016));
}

static qint64 peakResidentKiB(qint64 pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        // "VmHWM:" is 6 characters, which mid(6) skips; the peak is the first word after it, in
        // KiB, with -1 when not found.
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// The 316 MB file arrives whole, as announced, while the service never holds it in memory.
void TestService::bigSampleIsStreamed()
{
    LocalService service(LocalService::Start::Later);
    keepSanitizerQuarantineSmall(service);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s}));
    // Streamed rather than fetched, so the test itself never holds the 316 MB either.
    QNetworkRequest request(service.url("/samples/service-pack.exe"));
    QNetworkReply *reply = m_network.get(request);
    qint64 received = 0;
    QByteArray start;
    // Each piece is read at once and only counted; the first pieces also fill start until it holds
    // at least 64 bytes for the header check.
    connect(reply, &QNetworkReply::readyRead, reply, [&] {
        const QByteArray piece = reply->readAll();
        if (start.size() < 64)
            start += piece.left(64);
        received += piece.size();
    });
    // Up to two minutes for the whole download.
    QSignalSpy finished(reply, &QNetworkReply::finished);
    QVERIFY(finished.wait(120000));
    // Data that arrived with finished but was not read in readyRead is counted here.
    received += reply->readAll().size();
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(), 331350016);
    QCOMPARE(received, 331350016);
    QVERIFY(start.startsWith("MZ"));
    reply->deleteLater();

    // VmHWM is the peak since start, so it covers the whole transfer.
    const qint64 peak = peakResidentKiB(service.process().processId());
    QVERIFY(peak > 0);
    // The bound is half the file size, which a service holding the whole file in memory would
    // exceed.
    QVERIFY2(peak * 1024 < 331350016 / 2, qPrintable(u"peak resident size %1 KiB"_s.arg(peak)));
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::pageTranslation()
{
    // The page to translate is the service's own /terms page, so no other server is needed.
    const QByteArray page = "http://127.0.0.1:" + QByteArray::number(m_service.port()) + "/terms";
    const Fetched reply = fetch(m_network, m_service.url("/translate?hl=es&sl=en&u=" + page));
    QCOMPARE(reply.status, 200);
    // The echo engine upper-cases the page's text, its heading included.
    QVERIFY(reply.body.contains("<h1>TERMS OF USE</h1>"));
    // A base element pointing at the original page makes its relative links resolve against that
    // page.
    QVERIFY(reply.body.contains("<base href=\"" + page + "\">"));
    // hl names the target language, and the banner gives both language names in English.
    QVERIFY(reply.body.contains("Translated from English to Spanish"));

    // Without a source language the page's own is detected.
    const Fetched detected = fetch(m_network, m_service.url("/translate?hl=sv&sl=&u=" + page));
    QCOMPARE(detected.status, 200);
    // sl is empty, so the source comes from detection, which finds English in the /terms page.
    QVERIFY(detected.body.contains("Translated from English to Swedish"));
}

void TestService::pageTranslationErrors_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    // Nothing listens on port 1 here, so the page cannot be fetched: 502.
    QTest::newRow("unreachable") << QByteArray("hl=es&sl=en&u=http://127.0.0.1:1/page") << 502;
    // Only web addresses are fetched; a file address gives 400.
    QTest::newRow("not a web address") << QByteArray("hl=es&sl=en&u=file:///etc/passwd") << 400;
    QTest::newRow("no address") << QByteArray("hl=es&sl=en&u=") << 400;
    // An empty hl leaves no target language: 400.
    QTest::newRow("no target") << QByteArray("hl=&sl=en&u=http://127.0.0.1:1/") << 400;
}

void TestService::pageTranslationErrors()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    const Fetched reply = fetch(m_network, m_service.url("/translate?" + query));
    QCOMPARE(reply.status, status);
    QVERIFY(reply.contentType.startsWith("text/html"));
    // Every error comes as a page with a heading.
    QVERIFY(reply.body.contains("<h1>"));
    // The answer must not contain "root:", so nothing of the file named in a refused address shows
    // up in it.
    QVERIFY(!reply.body.contains("root:"));
}

// --- faults ------------------------------------------------------------------------------------

void TestService::statusFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("status");
    // Each fault row starts its own service with that fault set.
    QTest::newRow("http500") << u"http500"_s << 500;
    QTest::newRow("http503") << u"http503"_s << 503;
}

void TestService::statusFaults()
{
    QFETCH(QString, fault);
    QFETCH(int, status);
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, fault}));
    // The status fault applies to every kind of path: the API, the home page and the samples.
    for (const QByteArray &path : {translatePath("en%7Ces", u"Hello"_s), QByteArray("/"), QByteArray("/samples/picture.jpg")}) {
        const Fetched reply = fetch(m_network, service.url(path));
        QCOMPARE(reply.status, status);
        // The body names the status as well.
        QVERIFY(reply.body.contains(QByteArray::number(status)));
    }
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::latencyFault()
{
    LocalService service(LocalService::Start::Later);
    // latency=400 delays the answer by at least 400 ms but leaves its content unchanged.
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"latency=400"_s}));
    const Fetched reply = fetch(m_network, service.url(translatePath("en%7Ces", u"Hello"_s)));
    QCOMPARE(reply.status, 200);
    QCOMPARE(ClientReader::translationOf(reply.text()), u"HELLO"_s);
    // On failure the message shows the time actually taken.
    QVERIFY2(reply.elapsedMs >= 400, QByteArray::number(reply.elapsedMs).constData());
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::stallFault()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"stall"_s}));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, service.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET " + translatePath("en%7Ces", u"Hello"_s) + " HTTP/1.1\r\nHost: x\r\n\r\n");
    // The request must have left the client before the log is checked.
    QVERIFY(socket.waitForBytesWritten(5000));
    // Accepted and read (the request is logged), but never answered, and the line stays open.
    QTRY_VERIFY(service.errorOutput().contains(" stalled "));
    // 700 ms without a single byte, and the connection still open.
    QVERIFY(!socket.waitForReadyRead(700));
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(socket.bytesAvailable(), 0);
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::dropFault_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("translation") << translatePath("en%7Ces", u"Hello world, how are you?"_s);
    QTest::newRow("sample") << QByteArray("/samples/setup.exe");
}

void TestService::dropFault()
{
    QFETCH(QByteArray, path);
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"drop"_s}));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, service.port());
    QVERIFY(socket.waitForConnected(5000));
    socket.write("GET " + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    QByteArray received;
    // Reads until the service closes or ten seconds pass without data.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(10000))
        received += socket.readAll();
    received += socket.readAll();
    QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    const qsizetype headEnd = received.indexOf("\r\n\r\n");
    QVERIFY(headEnd > 0);
    const QByteArray head = received.left(headEnd).toLower();
    // The announced length is read from the head in the same way as in readAnswer.
    const qsizetype at = head.indexOf("content-length: ") + 16;
    const qint64 announced = head.mid(at, head.indexOf("\r\n", at) - at).toLongLong();
    const qint64 got = received.size() - headEnd - 4;
    // Some body must arrive, but less than announced: the connection is cut midway.
    QVERIFY2(got > 0 && got < announced, (QByteArray::number(got) + " of " + QByteArray::number(announced)).constData());

    // Through the network manager the answer is never whole either. (It usually reports the
    // closed connection; now and then it hands over the half body without an error, which the
    // length shows.)
    const Fetched reply = fetch(m_network, service.url(path));
    QVERIFY(reply.error == QNetworkReply::RemoteHostClosedError || reply.body.size() < announced);
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::emptyFault()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"empty"_s}));
    // Both a JSON answer and a sample come back empty.
    for (const QByteArray &path : {translatePath("en%7Ces", u"Hello"_s), QByteArray("/samples/picture.jpg")}) {
        const Fetched reply = fetch(m_network, service.url(path));
        QCOMPARE(reply.error, QNetworkReply::NoError);
        QCOMPARE(reply.status, 200);
        // 200 with Content-Length 0 and no error: a well-formed answer with nothing in it.
        QCOMPARE(reply.header("Content-Length"), "0");
        QVERIFY(reply.body.isEmpty());
    }
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::malformedFault()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"malformed"_s}));
    Fetched reply = fetch(m_network, service.url(translatePath("en%7Ces", u"Hello world"_s)));
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.body.isEmpty());
    // The body is not JSON, and readField finds no translatedText in it.
    QVERIFY(QJsonDocument::fromJson(reply.body).isNull());
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::TranslatedText), QString());

    reply = fetch(m_network, service.url("/translate_t?sl=en&tl=es&text=Hello+%7Cworld"));
    QCOMPARE(reply.status, 200);
    // On the text page there is nothing to scrape.
    QCOMPARE(ClientReader::scrapeTranslation(reply.text()), QString());

    reply = fetch(m_network, service.url("/samples/picture.jpg"));
    QCOMPARE(reply.status, 200);
    QVERIFY(!reply.body.isEmpty());
    // The sample bytes do not decode as an image.
    QVERIFY(QImage::fromData(reply.body).isNull());
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::abuseFault()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"abuse"_s}));
    // Translation and detection both answer with responseStatus 403 inside an HTTP 200.
    for (const QByteArray &path : {translatePath("en%7Ces", u"Hello"_s), QByteArray("/ajax/services/language/detect?v=1.0&q=Hej")}) {
        const Fetched reply = fetch(m_network, service.url(path));
        QCOMPARE(reply.status, 200);
        QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::TranslatedText), QString());
        const QString details = ClientReader::readField(reply.text(), ClientReader::Field::ResponseDetails);
        // Matched in lower case, so the message's capitalisation does not matter.
        QVERIFY2(details.toLower().contains(u"suspected terms of service abuse"_s), qPrintable(details));
        QVERIFY(reply.body.endsWith("\"responseStatus\": 403}"));
    }
    // The page that explains the error stays reachable.
    QCOMPARE(fetch(m_network, service.url("/errors")).status, 200);
    // translate_tts is refused with an HTTP 403 itself.
    QCOMPARE(fetch(m_network, service.url("/translate_tts?tl=en&q=Hello")).status, 403);
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::unreliableFault()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"unreliable"_s}));
    const QByteArray swedish = ClientReader::encode(u"Denna text är skriven på Svenska, och översattes just nu till det språk du valde."_s);
    Fetched reply = fetch(m_network, service.url("/ajax/services/language/detect?v=1.0&q=" + swedish));
    // The language is still found; only isReliable turns false.
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::Language), u"sv"_s);
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::IsReliable), u"false"_s);

    // An empty source needs a reliable detection, so the translation is refused with the same
    // message as "12345" got in sourceDetection.
    reply = fetch(m_network, service.url("/ajax/services/language/translate?v=1.0&langpair=%7Cen&q=" + swedish));
    QCOMPARE(ClientReader::readField(reply.text(), ClientReader::Field::ResponseDetails),
             u"could not reliably detect source language"_s);
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::loseMarkerFault()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--faults"_s, u"lose-marker"_s}));
    const QString text = u"one |two |three "_s;
    Fetched reply = fetch(m_network, service.url(translatePath("en%7Ces", text)));
    // Three rows carry two markers; one is lost, both in the JSON answer and on the text page.
    QCOMPARE(ClientReader::translationOf(reply.text()).count(u'|'), 1);
    reply = fetch(m_network, service.url("/translate_t?sl=en&tl=es&text=" + ClientReader::encode(text)));
    QCOMPARE(ClientReader::scrapeTranslation(reply.text()).count(u'|'), 1);
    QVERIFY(service.stop()); // it ends cleanly: no crash, no sanitizer report
}

void TestService::stopsOnTerminate()
{
    LocalService service(LocalService::Start::Later);
    QVERIFY(service.start({u"--engine"_s, u"echo"_s}));
    // One answered request, after which stop must succeed.
    QCOMPARE(fetch(m_network, service.url("/")).status, 200);
    QVERIFY(service.stop());
}

void TestService::refusesBadOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    // Each row gives one bad option value.
    QTest::newRow("unknown fault") << QStringList{u"--faults"_s, u"explode"_s};
    QTest::newRow("unknown engine") << QStringList{u"--engine"_s, u"oracle"_s};
    QTest::newRow("port out of range") << QStringList{u"--port"_s, u"70000"_s};
    // A host must be an address, not a name with more text after it.
    QTest::newRow("host not an address") << QStringList{u"--host"_s, u"localhost; rm"_s};
    QTest::newRow("negative idle exit") << QStringList{u"--idle-exit"_s, u"-1"_s};
    // At least one connection must be allowed.
    QTest::newRow("no connections") << QStringList{u"--max-connections"_s, u"0"_s};
}

void TestService::refusesBadOptions()
{
    QFETCH(QStringList, arguments);
    QProcess process;
    // Started with QProcess directly, since the program must exit at once and its exit code is
    // what is checked.
    process.start(LocalService::program(), arguments);
    QVERIFY(process.waitForFinished(10000));
    // Bad options exit with code 2, with the reason on standard error and nothing on standard
    // output.
    QCOMPARE(process.exitCode(), 2);
    QVERIFY(!process.readAllStandardError().isEmpty());
    QVERIFY(process.readAllStandardOutput().isEmpty());
}

void TestService::helpAndVersion()
{
    QProcess process;
    process.start(LocalService::program(), {u"--help"_s});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    const QByteArray help = process.readAllStandardOutput();
    // The help text must list each of these options.
    for (const char *option : {"--port", "--host", "--idle-exit", "--log-text", "--max-connections", "--warm"})
        QVERIFY2(help.contains(option), option);
    // It must also state that there is no authentication.
    QVERIFY(help.contains("no authentication"));

    process.start(LocalService::program(), {u"--version"_s});
    QVERIFY(process.waitForFinished(10000));
    QCOMPARE(process.exitCode(), 0);
    // Version output starts with the program name and a major version of 1.
    QVERIFY(process.readAllStandardOutput().startsWith("parlon-service 1."));
}

void TestService::exitsWhenIdle()
{
    LocalService service(LocalService::Start::Later);
    // --idle-exit 2 gives an idle time of two seconds.
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--idle-exit"_s, u"2"_s}));
    // Requests keep it running ...
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rawFetch(service.port(), "/terms").status, 200);
        QTest::qWait(700);
    }
    // Four requests 0.7 s apart span about 2.8 s, longer than the idle time, so only the requests
    // kept it running.
    QCOMPARE(service.process().state(), QProcess::Running);
    // ... and a quiet spell ends it, cleanly.
    QTRY_COMPARE_WITH_TIMEOUT(service.process().state(), QProcess::NotRunning, 10000);
    QCOMPARE(service.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process().exitCode(), 0);
}

void TestService::staysWhileAnswering()
{
    // Every answer takes twice the idle time: the request being answered is activity, so the
    // service must answer it and only then, after a quiet spell, exit.
    LocalService service(LocalService::Start::Later);
    // Each answer takes 2.5 s, against an idle time of 1 s.
    QVERIFY(service.start({u"--engine"_s, u"echo"_s, u"--idle-exit"_s, u"1"_s, u"--faults"_s, u"latency=2500"_s}));
    const Fetched answer = rawFetch(service.port(), "/ajax/services/language/translate?v=1.0&langpair=en%7Ces&q=slow");
    QCOMPARE(answer.status, 200);
    // A finished answer shows the service did not exit while it was answering.
    QVERIFY(answer.finished);
    QVERIFY(answer.text().contains(u"SLOW"_s));
    QTRY_COMPARE_WITH_TIMEOUT(service.process().state(), QProcess::NotRunning, 10000);
    QCOMPARE(service.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.process().exitCode(), 0);
}

void TestService::listensOnTheAddressGiven()
{
    QProcess process;
    // Port 0 lets the system pick a free port; the one chosen is read from the first output line.
    process.start(LocalService::program(), {u"--engine"_s, u"echo"_s, u"--port"_s, u"0"_s, u"--host"_s, u"127.0.0.2"_s});
    QVERIFY(process.waitForStarted(10000));
    // Up to 20 s for that line to appear.
    QTRY_VERIFY_WITH_TIMEOUT(process.canReadLine(), 20000);
    const QByteArray line = process.readLine().trimmed();
    QVERIFY2(line.startsWith("listening on http://127.0.0.2:"), line.constData());
    // The port is the digits after the last ':'.
    const quint16 port = line.mid(line.lastIndexOf(':') + 1).toUShort();

    QTcpSocket there;
    there.connectToHost(QHostAddress(u"127.0.0.2"_s), port);
    QVERIFY(there.waitForConnected(5000));
    QTcpSocket elsewhere;
    elsewhere.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!elsewhere.waitForConnected(2000));
    process.terminate();
    QVERIFY(process.waitForFinished(10000));
}

// Runs the tests with a core application and no GUI; its event loop drives the sockets, the
// network replies and the QTRY waits.
QTEST_GUILESS_MAIN(TestService)
#include "tst_service.moc"
