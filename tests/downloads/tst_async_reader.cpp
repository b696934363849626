// SPDX-License-Identifier: MIT
// The network reader: reports, local files, failures and time-outs, cancel, cache options
// and the bounded data folder, against a loopback server.

#include "loopback_http_server.h"

#include "platform/network_access.h"
#include "platform/network_async_reader.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <memory>

using namespace Qt::StringLiterals;
using Parlon::NetworkAsyncReader;
using Parlon::ReadCompletion;
using Parlon::ReadProgress;
namespace ReadError = Parlon::ReadError;
namespace ReadStatus = Parlon::ReadStatus;
namespace ReadOption = Parlon::ReadOption;

// Registers the server's response type with Qt's meta-type system, so the rows of failedReads_data
// can carry a whole response as one column.
Q_DECLARE_METATYPE(LoopbackHttpServer::Response)

namespace {

// Gives a fixed byte pattern, so a completed read can be compared byte for byte with what the
// server sent. Byte i is (i*7+3) & 0xff: index 0 gives 3, index 1 gives 10, and index 37 gives 262
// & 0xff = 6.
QByteArray sampleBytes(int size)
{
    // Leaving the array uninitialized is fine here because the loop writes every byte before it is
    // returned.
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 7 + 3) & 0xff);
    return bytes;
}

// One reader over a fresh cache and data folder, with everything it reports recorded.
struct ReaderFixture
{
    // The idle time-out goes straight into the reader's settings. Tests that expect a time-out
    // pass a few hundred milliseconds. The default of 60000 ms leaves ordinary reads well clear of
    // it.
    explicit ReaderFixture(int idleTimeoutMs = 60000)
    {
        // The manager's cache lives in "http" and the reads in "reads", both under the temporary
        // folder. So each fixture starts with an empty cache and an empty data folder, and both go
        // when the QTemporaryDir is destroyed.
        manager = Parlon::NetworkAccess::createManager(folder.path() + "/http"_L1, nullptr);
        NetworkAsyncReader::Settings settings;
        settings.dataFolder = folder.path() + "/reads"_L1;
        settings.idleTimeoutMs = idleTimeoutMs;
        reader = std::make_unique<NetworkAsyncReader>(manager, settings);
        // Reports and completions are appended in the order they arrive. The lookup helpers below
        // search these lists, so they only see what the event loop has already delivered.
        QObject::connect(reader.get(), &Parlon::AsyncReader::progress, [this](const ReadProgress &p) { progress.append(p); });
        QObject::connect(reader.get(), &Parlon::AsyncReader::completed, [this](const ReadCompletion &c) { completions.append(c); });
    }
    // The reader is reset before the manager it was built with is deleted, so the reader never
    // outlives that manager.
    ~ReaderFixture()
    {
        reader.reset();
        delete manager;
    }
    // Returns the status codes of one read in report order, with duplicates kept. Tests can then
    // check the first code, the last code and the relative positions of codes.
    QList<int> codesOf(quint64 read) const
    {
        QList<int> codes;
        for (const ReadProgress &p : progress) {
            if (p.read == read)
                codes.append(p.statusCode);
        }
        return codes;
    }
    // Returns the text of the first report with this code, or an empty string if none came. A
    // later report with the same code is never seen.
    QString textOf(quint64 read, int code) const
    {
        for (const ReadProgress &p : progress) {
            if (p.read == read && p.statusCode == code)
                return p.statusText;
        }
        return {};
    }
    // The pointer points into the completions list and becomes invalid if the list grows and
    // reallocates. Callers therefore use it at once or copy the completion, as failedReads does.
    const ReadCompletion *completionOf(quint64 read) const
    {
        for (const ReadCompletion &c : completions) {
            if (c.read == read)
                return &c;
        }
        return nullptr;
    }

    // Declared first, so it exists before the constructor uses its path and is destroyed after the
    // reader and the manager are gone.
    QTemporaryDir folder;
    QNetworkAccessManager *manager = nullptr;
    std::unique_ptr<NetworkAsyncReader> reader;
    QList<ReadProgress> progress;
    QList<ReadCompletion> completions;
};

// A server that keeps its connections open between answers, as the translation service does,
// and counts them; with dropSecond it closes a connection when a second request arrives on it,
// without answering, as a server whose idle time ran out just then would.
class KeepAliveServer : public QObject
{
public:
    // The listening port is chosen by the system on the loopback address; url() reads the port
    // back.
    explicit KeepAliveServer(bool dropSecond) : m_dropSecond(dropSecond)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // Accepts every pending connection each time the signal fires, since one signal can
            // stand for several connections. Each accepted socket is counted, and that count is
            // what the test compares.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                ++connections;
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
                // On disconnect, both per-socket tables drop the socket, so a later socket at the
                // same address cannot inherit its buffer or request count. deleteLater keeps the
                // socket alive until its handlers have returned.
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_pending.remove(socket);
                    m_requests.remove(socket);
                    socket->deleteLater();
                });
            }
        });
        m_server.listen(QHostAddress::LocalHost);
    }
    // n only makes each address different, so each answer body differs and the test can tell which
    // request each answer belongs to.
    QUrl url(int n) const { return QUrl(u"http://127.0.0.1:%1/answer?n=%2"_s.arg(m_server.serverPort()).arg(n)); }
    // The body echoes the request target. For example, url(3) leads to the body "answer to
    // /answer?n=3".
    static QByteArray body(const QByteArray &target) { return "answer to " + target; }

    int connections = 0;

private:
    // A request is taken to be everything up to the blank line that ends its headers. No request
    // body is read.
    void onReadable(QTcpSocket *socket)
    {
        // Bytes are collected per socket. A request split over several reads is handled whole, and
        // so is each of several requests that arrive in one read.
        QByteArray &pending = m_pending[socket];
        pending += socket->readAll();
        // Loops as long as a complete header is in the buffer. The target is the second
        // space-separated word of the request line: "GET /answer?n=2 HTTP/1.1" gives
        // "/answer?n=2".
        for (qsizetype end; (end = pending.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray target = pending.left(end).split(' ').value(1);
            pending.remove(0, end + 4);
            // Counting starts with the first request on a socket. With dropSecond set, the first
            // request is answered and the second closes the connection unanswered. Five reads
            // therefore cost five connections: requests 1 and 2 go out on the first connection,
            // requests 2 and 3 on the second, and so on until request 5 on the fifth.
            if (m_dropSecond && ++m_requests[socket] == 2) {
                m_requests.remove(socket);
                // The function returns right after the close, because pending refers to the table
                // entry that has just been removed.
                m_pending.remove(socket);
                socket->close();
                return;
            }
            const QByteArray answer = body(target);
            // Content-Length tells the client where the answer ends without the connection being
            // closed, which is what lets the connection be used again.
            socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: "
                          + QByteArray::number(answer.size()) + "\r\n\r\n" + answer);
        }
    }

    bool m_dropSecond = false;
    QHash<QTcpSocket *, QByteArray> m_pending;
    QHash<QTcpSocket *, int> m_requests;
    QTcpServer m_server; // last: its connections close while the tables above still exist
};

} // namespace

// Every test shares the one loopback server started in initTestCase. Routes set by one test stay
// for later tests, so each test uses paths of its own.
class AsyncReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Every later server.url call depends on this listen succeeding.
        QVERIFY(server.listen());
        LoopbackHttpServer::Response picture;
        picture.header("Content-Type", "image/jpeg");
        // readsIntoANamedLocalFile, followsRedirections and cancelEndsEverything all compare their
        // results against this same 46 KiB pattern.
        picture.body = sampleBytes(46 * 1024);
        server.setRoute(u"/samples/picture.jpg"_s, picture);
    }

    void readsIntoANamedLocalFile()
    {
        ReaderFixture f;
        // The arguments are a key, an address and options 0. A successful start returns a nonzero
        // read number; refusedStarts shows that a refused start returns 0.
        const Parlon::ReadStart started = f.reader->start(u"42"_s, server.url(u"/samples/picture.jpg"_s), 0);
        QCOMPARE(started.error, ReadError::None);
        QVERIFY(started.read != 0);
        QVERIFY2(f.progress.isEmpty(), "reports come from the event loop, never from inside start()");
        QTRY_VERIFY(f.completionOf(started.read));

        const ReadCompletion &done = *f.completionOf(started.read);
        QCOMPARE(done.status, 1);
        QCOMPARE(done.key, u"42"_s);
        QCOMPARE(done.bytesRead, qint64(46 * 1024));
        QCOMPARE(QFileInfo(done.localFile).fileName(), u"picture.jpg"_s);
        QCOMPARE(done.data(), sampleBytes(46 * 1024));
        QCOMPARE(f.completions.size(), 1);

        const QList<int> codes = f.codesOf(started.read);
        // The first code must be FindingResource and the last EndDownloadData. The file name must
        // be reported before any DownloadingData, so a listener knows the file before bytes are
        // counted.
        QCOMPARE(codes.first(), int(ReadStatus::FindingResource));
        for (int code : {ReadStatus::Connecting, ReadStatus::MimeTypeAvailable, ReadStatus::BeginDownloadData,
                         ReadStatus::CacheFileNameAvailable, ReadStatus::DownloadingData})
            QVERIFY2(codes.contains(code), qPrintable(u"status %1 reported"_s.arg(code)));
        QCOMPARE(codes.last(), int(ReadStatus::EndDownloadData));
        QVERIFY(codes.indexOf(ReadStatus::CacheFileNameAvailable) < codes.indexOf(ReadStatus::DownloadingData));
        // For a numeric loopback address, both the finding and the connecting reports carry the
        // address as text.
        QCOMPARE(f.textOf(started.read, ReadStatus::FindingResource), u"127.0.0.1"_s);
        QCOMPARE(f.textOf(started.read, ReadStatus::Connecting), u"127.0.0.1"_s);
        QCOMPARE(f.textOf(started.read, ReadStatus::MimeTypeAvailable), u"image/jpeg"_s);
        QCOMPARE(f.textOf(started.read, ReadStatus::CacheFileNameAvailable), done.localFile);
        QCOMPARE(f.textOf(started.read, ReadStatus::BeginDownloadData), done.localFile);
        // Codes numbered at or above MimeTypeAvailable, and DownloadingData whatever its number,
        // must carry the full 46 KiB as the total. Earlier codes are not checked.
        for (const ReadProgress &p : std::as_const(f.progress)) {
            if (p.statusCode >= ReadStatus::MimeTypeAvailable || p.statusCode == ReadStatus::DownloadingData)
                QCOMPARE(p.bytesTotal, qint64(46 * 1024));
        }
    }

    void everyReadHasAFolderOfItsOwn()
    {
        ReaderFixture f;
        // The same key is used for both reads: keys do not tell reads apart, read numbers do.
        const quint64 first = f.reader->start(u"1"_s, server.url(u"/samples/picture.jpg"_s), 0).read;
        const quint64 second = f.reader->start(u"1"_s, server.url(u"/samples/picture.jpg"_s), 0).read;
        QVERIFY(first != second);
        QTRY_VERIFY(f.completionOf(first) && f.completionOf(second));
        QVERIFY(f.completionOf(first)->localFile != f.completionOf(second)->localFile);
        QVERIFY(QFile::exists(f.completionOf(first)->localFile));
        QVERIFY(QFile::exists(f.completionOf(second)->localFile));

        // A discarded read takes its data with it.
        f.reader->discard(first);
        QVERIFY(!QFileInfo::exists(QFileInfo(f.completionOf(first)->localFile).path()));
        QVERIFY(QFile::exists(f.completionOf(second)->localFile));
    }

    void localFileNames_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << u"http://h/samples/picture.jpg"_s << u"picture.jpg"_s;
        // Only the last path segment, after percent-decoding, names the file, and the query is
        // dropped. So "/translate?q=a/b" gives "translate", and an empty last segment falls back
        // to "download".
        QTest::newRow("query is not part of it") << u"http://h/translate?q=a/b"_s << u"translate"_s;
        QTest::newRow("folder") << u"http://h/samples/"_s << u"download"_s;
        QTest::newRow("root") << u"http://h/"_s << u"download"_s;
        // Decoded segments must never lead out of the read's folder. ".." becomes "download", an
        // encoded slash splits the path so only "passwd" is kept, and an encoded backslash becomes
        // "_".
        QTest::newRow("encoded dots") << u"http://h/a/%2E%2E"_s << u"download"_s;
        QTest::newRow("encoded separators") << u"http://h/x/..%2F..%2Fetc%2Fpasswd"_s << u"passwd"_s;
        QTest::newRow("encoded back slash") << u"http://h/a%5Cb.txt"_s << u"a_b.txt"_s;
        QTest::newRow("decoded") << u"http://h/r%C3%A9sum%C3%A9.pdf"_s << u"résumé.pdf"_s;
    }
    void localFileNames()
    {
        QFETCH(QString, address);
        QFETCH(QString, name);
        QCOMPARE(NetworkAsyncReader::localFileName(QUrl(address)), name);
    }

    void refusedStarts_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<int>("error");
        // Each row is rejected inside start itself: read number 0, an error text, and no folder
        // made under "reads".
        QTest::newRow("no scheme") << u"picture.jpg"_s << int(ReadError::InvalidAddress);
        QTest::newRow("unknown scheme") << u"gopher://h/x"_s << int(ReadError::InvalidAddress);
        QTest::newRow("no host") << u"http:///x"_s << int(ReadError::InvalidAddress);
        QTest::newRow("missing local file") << u"file:///nowhere/at/all.txt"_s << int(ReadError::FileNotFound);
    }
    void refusedStarts()
    {
        QFETCH(QString, address);
        QFETCH(int, error);
        ReaderFixture f;
        const Parlon::ReadStart started = f.reader->start(u"k"_s, QUrl(address), 0);
        QCOMPARE(started.error, error);
        QCOMPARE(started.read, quint64(0));
        QVERIFY(!started.errorText.isEmpty());
        QCOMPARE(QDir(f.folder.path() + "/reads"_L1).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
    }

    // Expected mappings: 404 gives FileNotFound and 500 gives Failed. A connection closed after
    // 5000 of 20000 bytes gives ConnectionFailed. A pause after 5000 bytes, or a server that never
    // answers, runs into the 300 ms idle limit and gives TimedOut.
    void failedReads_data()
    {
        QTest::addColumn<LoopbackHttpServer::Response>("response");
        QTest::addColumn<int>("error");
        LoopbackHttpServer::Response missing;
        missing.status = 404;
        missing.body = "no such thing";
        QTest::newRow("not found") << missing << int(ReadError::FileNotFound);
        LoopbackHttpServer::Response failing;
        failing.status = 500;
        QTest::newRow("server failure") << failing << int(ReadError::Failed);
        LoopbackHttpServer::Response dropped;
        dropped.body = sampleBytes(20000);
        dropped.fault = LoopbackHttpServer::Fault::Drop;
        dropped.faultAfter = 5000;
        QTest::newRow("dropped midway") << dropped << int(ReadError::ConnectionFailed);
        LoopbackHttpServer::Response stalled = dropped;
        stalled.fault = LoopbackHttpServer::Fault::Stall;
        QTest::newRow("stalled midway") << stalled << int(ReadError::TimedOut);
        LoopbackHttpServer::Response silent;
        silent.fault = LoopbackHttpServer::Fault::Silent;
        QTest::newRow("never answers") << silent << int(ReadError::TimedOut);
    }
    void failedReads()
    {
        QFETCH(LoopbackHttpServer::Response, response);
        QFETCH(int, error);
        // The data tag becomes a path segment with dashes for spaces, so each row gets its own
        // route. For example, "dropped midway" gives "/failing/dropped-midway/data.bin".
        const QString path = u"/failing/%1/data.bin"_s.arg(QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-'));
        server.setRoute(path, response);
        ReaderFixture f(300);
        const quint64 read = f.reader->start(u"k"_s, server.url(path), 0).read;
        QTRY_VERIFY(f.completionOf(read));
        // Copied, so the checks below do not depend on the completions list staying unchanged.
        const ReadCompletion done = *f.completionOf(read);
        QCOMPARE(done.status, 0);
        QCOMPARE(done.error, error);
        QVERIFY(!done.errorText.isEmpty());
        // Nothing of a failed read stays behind.
        QVERIFY(!QFileInfo::exists(done.localFile));
        QVERIFY(!f.codesOf(read).contains(ReadStatus::EndDownloadData));
        // Stalled and silent responses leave their sockets open; closing them keeps them from
        // reaching into the next row.
        server.closeConnections();
    }

    void refusedConnection()
    {
        // Listening and then closing gives a loopback port with nothing behind it. The connection
        // is therefore refused at once rather than waiting for a time-out.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        const quint16 port = closed.serverPort();
        closed.close();
        ReaderFixture f;
        const quint64 read = f.reader->start(u"k"_s, QUrl(u"http://127.0.0.1:%1/x.bin"_s.arg(port)), 0).read;
        QTRY_VERIFY(f.completionOf(read));
        QCOMPARE(f.completionOf(read)->error, ReadError::ConnectionFailed);
    }

    void serviceAnswersKeepTheirConnection_data()
    {
        QTest::addColumn<bool>("dropSecond");
        QTest::addColumn<int>("connections");
        // With no drops, all five reads reuse one connection.
        QTest::newRow("kept") << false << 1;
        QTest::newRow("closed by the server when used again") << true << 5;
    }

    void serviceAnswersKeepTheirConnection()
    {
        // Short service answers, one after another: over one connection while the server keeps
        // it; a kept connection the server closes as the next request goes out costs that
        // request a new connection, not its answer.
        QFETCH(bool, dropSecond);
        QFETCH(int, connections);
        KeepAliveServer keepAlive(dropSecond);
        ReaderFixture f;
        Parlon::ReadLimits limits;
        // Marked as service answers, the reads share one folder of the reader's instead of each
        // getting its own, as the end of this test checks.
        limits.serviceAnswer = true;
        QStringList files;
        for (int n = 1; n <= 5; ++n) {
            const quint64 read = f.reader->start(u"k"_s, keepAlive.url(n), 0, limits).read;
            QVERIFY(read != 0);
            QTRY_VERIFY(f.completionOf(read));
            QCOMPARE(f.completionOf(read)->status, 1);
            // Each answer must match its own request, even when a dropped connection forced the
            // request to be sent again: n=2 must get "answer to /answer?n=2".
            QCOMPARE(f.completionOf(read)->data(), KeepAliveServer::body("/answer?n=" + QByteArray::number(n)));
            files.append(f.completionOf(read)->localFile);
        }
        QCOMPARE(keepAlive.connections, connections);

        // The answers are files of one folder of the reader's, each gone when its read is
        // discarded, and the folder with the reader.
        const QString folder = QFileInfo(files.first()).path();
        for (const QString &file : std::as_const(files))
            QCOMPARE(QFileInfo(file).path(), folder);
        f.reader->discard(f.completions.first().read);
        QVERIFY(!QFileInfo::exists(files.first()));
        QVERIFY(QFileInfo::exists(files.last()));
        // Destroying the reader removes the shared answer folder too.
        f.reader.reset();
        QVERIFY(!QFileInfo::exists(folder));
    }

    void slowButSteadyDataIsNoTimeOut()
    {
        LoopbackHttpServer::Response trickle;
        // Twelve bytes, one every 60 ms, take about 720 ms in all. That is longer than the 400 ms
        // idle limit, but no single gap is longer than 60 ms.
        trickle.body = sampleBytes(12);
        trickle.fault = LoopbackHttpServer::Fault::Trickle;
        trickle.trickleBytes = 1;
        trickle.trickleMs = 60;
        server.setRoute(u"/slow.bin"_s, trickle);
        // The whole read takes longer than the time-out; no pause does.
        ReaderFixture f(400);
        const quint64 read = f.reader->start(u"k"_s, server.url(u"/slow.bin"_s), 0).read;
        // Waits up to 10 s instead of QTRY's default of 5 s, so a slow machine still finishes the
        // trickle.
        QTRY_VERIFY_WITH_TIMEOUT(f.completionOf(read), 10000);
        QCOMPARE(f.completionOf(read)->status, 1);
        QCOMPARE(f.completionOf(read)->data(), sampleBytes(12));
    }

    void unknownSizeStaysZero()
    {
        LoopbackHttpServer::Response chunked;
        chunked.body = sampleBytes(3000);
        // A chunked answer has no Content-Length, so every report's total must stay 0.
        chunked.chunked = true;
        server.setRoute(u"/chunked.bin"_s, chunked);
        ReaderFixture f;
        const quint64 read = f.reader->start(u"k"_s, server.url(u"/chunked.bin"_s), 0).read;
        QTRY_VERIFY(f.completionOf(read));
        QCOMPARE(f.completionOf(read)->data(), sampleBytes(3000));
        for (const ReadProgress &p : std::as_const(f.progress))
            QCOMPARE(p.bytesTotal, qint64(0));
    }

    void emptyAnswerStillNamesItsFile()
    {
        // A default-constructed response gives a zero-byte file. The file name must still be
        // reported and must match the completion's file.
        server.setRoute(u"/empty.txt"_s, LoopbackHttpServer::Response());
        ReaderFixture f;
        const quint64 read = f.reader->start(u"k"_s, server.url(u"/empty.txt"_s), 0).read;
        QTRY_VERIFY(f.completionOf(read));
        QCOMPARE(f.completionOf(read)->status, 1);
        QCOMPARE(f.textOf(read, ReadStatus::CacheFileNameAvailable), f.completionOf(read)->localFile);
        QCOMPARE(QFileInfo(f.completionOf(read)->localFile).size(), 0);
    }

    void followsRedirections()
    {
        // The requested path redirects to the picture route; the data comes from there but the
        // file keeps the requested name.
        server.setRedirect(u"/moved/setup.exe"_s, server.url(u"/samples/picture.jpg"_s).toString());
        ReaderFixture f;
        const quint64 read = f.reader->start(u"k"_s, server.url(u"/moved/setup.exe"_s), 0).read;
        QTRY_VERIFY(f.completionOf(read));
        QCOMPARE(f.completionOf(read)->status, 1);
        QVERIFY(f.codesOf(read).contains(ReadStatus::Redirecting));
        // The file keeps the name of the address that was asked for.
        QCOMPARE(QFileInfo(f.completionOf(read)->localFile).fileName(), u"setup.exe"_s);
        QCOMPARE(f.completionOf(read)->data(), sampleBytes(46 * 1024));
    }

    void cancelEndsEverything()
    {
        LoopbackHttpServer::Response stalled;
        stalled.body = sampleBytes(10000);
        stalled.fault = LoopbackHttpServer::Fault::Stall;
        // The stall after 100 bytes keeps the read running so it can be cancelled while active.
        // The fixture's default one-minute idle limit stops it from timing out first.
        stalled.faultAfter = 100;
        server.setRoute(u"/stalled.bin"_s, stalled);
        ReaderFixture f;
        const quint64 read = f.reader->start(u"k"_s, server.url(u"/stalled.bin"_s), 0).read;
        QTRY_VERIFY(f.codesOf(read).contains(ReadStatus::DownloadingData));
        // The read's folder is found from the file name report, which has already arrived because
        // DownloadingData comes after it.
        const QString folder = QFileInfo(f.textOf(read, ReadStatus::CacheFileNameAvailable)).path();
        QVERIFY(f.reader->isActive(read));
        // cancel works at once: when it returns, the read is inactive and its folder is gone.
        // Cancelling the same read again is refused.
        QCOMPARE(f.reader->cancel(read), ReadError::None);
        QVERIFY(!f.reader->isActive(read));
        QVERIFY(!QFileInfo::exists(folder));
        QCOMPARE(f.reader->cancel(read), ReadError::RefusesToCancel);
        // Records how many reports there are now. Every later report must belong to the next read,
        // which shows that nothing more arrives for the cancelled one.
        const qsizetype reported = f.progress.size();
        // Nothing more comes of it; a read started afterwards still completes.
        const quint64 next = f.reader->start(u"k"_s, server.url(u"/samples/picture.jpg"_s), 0).read;
        QTRY_VERIFY(f.completionOf(next));
        QVERIFY(!f.completionOf(read));
        for (qsizetype i = reported; i < f.progress.size(); ++i)
            QCOMPARE(f.progress.at(i).read, next);
        server.closeConnections();
    }

    void cancelOfAFinishedRead()
    {
        ReaderFixture f;
        const quint64 read = f.reader->start(u"k"_s, server.url(u"/samples/picture.jpg"_s), 0).read;
        QTRY_VERIFY(f.completionOf(read));
        QCOMPARE(f.reader->cancel(read), ReadError::RefusesToCancel);
        // Read number 0, which start returns only on refusal, is refused just like a finished
        // read.
        QCOMPARE(f.reader->cancel(0), ReadError::RefusesToCancel);
    }

    void cacheOptions()
    {
        LoopbackHttpServer::Response cached;
        // A max-age of one hour keeps the copy fresh for the whole test. The Last-Modified header
        // and the etag give the cache something to check the copy against.
        cached.header("Cache-Control", "max-age=3600");
        cached.header("Last-Modified", "Mon, 01 Jan 2024 00:00:00 GMT");
        cached.etag = "\"v1\"";
        cached.body = "first version";
        server.setRoute(u"/cached.txt"_s, cached);
        const QUrl address = server.url(u"/cached.txt"_s);
        ReaderFixture f;
        // Starts a read with the given options and waits up to 5 s. On a time-out it returns a
        // default completion, so the comparison fails instead of dereferencing null.
        const auto read = [&](int options) {
            const quint64 number = f.reader->start(u"k"_s, address, options).read;
            if (!QTest::qWaitFor([&] { return f.completionOf(number) != nullptr; }, 5000))
                return ReadCompletion();
            return *f.completionOf(number);
        };

        QCOMPARE(read(0).data(), QByteArray("first version"));
        // hits counts the requests that reach the server for a path. Staying at 1 after three
        // reads shows that the cache answered the later ones.
        QCOMPARE(server.hits(u"/cached.txt"_s), 1);
        // A fresh copy in the cache serves an ordinary read and an offline one.
        QCOMPARE(read(0).data(), QByteArray("first version"));
        QCOMPARE(read(ReadOption::Offline).data(), QByteArray("first version"));
        QCOMPARE(server.hits(u"/cached.txt"_s), 1);

        // The server now serves v2, while the cache still holds v1 until a read asks for the
        // newest version.
        cached.body = "second version";
        cached.etag = "\"v2\"";
        server.setRoute(u"/cached.txt"_s, cached);
        // The newest version comes from the server whatever the cache holds.
        QCOMPARE(read(ReadOption::GetNewestVersion).data(), QByteArray("second version"));
        QCOMPARE(server.hits(u"/cached.txt"_s), 2);

        // Resynchronising asks the server with the cached copy's tag; unchanged, the copy serves.
        QCOMPARE(read(ReadOption::Resynchronize).data(), QByteArray("second version"));
        // After GetNewestVersion the cache holds v2, so Resynchronize sends If-None-Match with
        // "v2". The hit count rises to 3 while the data stays "second version".
        QCOMPARE(server.hits(u"/cached.txt"_s), 3);
        QCOMPARE(server.lastRequestHeaders(u"/cached.txt"_s).value("if-none-match"), QByteArray("\"v2\""));

        // Offline, an address that is not cached is not found.
        const ReadCompletion offline = [&] {
            const quint64 number = f.reader->start(u"k"_s, server.url(u"/never-read.txt"_s), ReadOption::Offline).read;
            if (!QTest::qWaitFor([&] { return f.completionOf(number) != nullptr; }, 5000))
                return ReadCompletion();
            return f.completionOf(number) ? *f.completionOf(number) : ReadCompletion();
        }();
        QCOMPARE(offline.status, 0);
        QCOMPARE(offline.error, ReadError::FileNotFound);
        // Zero hits shows that an offline read never touches the network.
        QCOMPARE(server.hits(u"/never-read.txt"_s), 0);
    }

    void cacheStandsInWhenTheNetworkFails()
    {
        // A server of its own, so the silent route does not stay on the shared server, and its
        // open connections can be closed at the end.
        LoopbackHttpServer own;
        QVERIFY(own.listen());
        LoopbackHttpServer::Response response;
        response.header("Cache-Control", "max-age=3600");
        response.body = "kept";
        own.setRoute(u"/kept.txt"_s, response);
        const QUrl address = own.url(u"/kept.txt"_s);
        // A 300 ms idle limit makes the silent server time out quickly.
        ReaderFixture f(300);
        const quint64 first = f.reader->start(u"k"_s, address, 0).read;
        QTRY_VERIFY(f.completionOf(first));
        QCOMPARE(f.completionOf(first)->status, 1);

        // The server stops answering: with the option the cached copy stands in.
        response.fault = LoopbackHttpServer::Fault::Silent;
        own.setRoute(u"/kept.txt"_s, response);
        // Both reads go to the network because of GetNewestVersion. Only the one that also has
        // GetFromCacheIfNetFail falls back to the copy cached by the first read.
        const quint64 plain = f.reader->start(u"k"_s, address, ReadOption::GetNewestVersion).read;
        const quint64 rescued = f.reader->start(u"k"_s, address, ReadOption::GetNewestVersion | ReadOption::GetFromCacheIfNetFail).read;
        QTRY_VERIFY(f.completionOf(plain) && f.completionOf(rescued));
        QCOMPARE(f.completionOf(plain)->error, ReadError::TimedOut);
        QCOMPARE(f.completionOf(rescued)->status, 1);
        QCOMPARE(f.completionOf(rescued)->data(), QByteArray("kept"));
        own.closeConnections();
    }

    void dataFolderIsBounded()
    {
        QTemporaryDir folder;
        QNetworkAccessManager manager;
        NetworkAsyncReader::Settings settings;
        settings.dataFolder = folder.path() + "/reads"_L1;
        // The limit is 10000 bytes with a one-minute grace period. The four leftovers hold 6000
        // bytes each, 24000 in all.
        settings.folderLimitBytes = 10000;
        settings.folderGraceMs = 60 * 1000;
        NetworkAsyncReader reader(&manager, settings);

        // Folders left from earlier runs: three old ones of 6000 bytes, one just written.
        const auto leftover = [&](const QString &name, int ageSeconds) {
            QDir().mkpath(settings.dataFolder + u'/' + name);
            QFile file(settings.dataFolder + u'/' + name + "/data.bin"_L1);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write(QByteArray(6000, 'x'));
            file.close();
            const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
            return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
        };
        QVERIFY(leftover(u"read-oldest"_s, 3000));
        QVERIFY(leftover(u"read-older"_s, 2000));
        QVERIFY(leftover(u"read-old"_s, 1000));
        // The ages are 3000, 2000, 1000 and 0 seconds; only the last is inside the one-minute
        // grace period.
        QVERIFY(leftover(u"read-recent"_s, 0));

        LoopbackHttpServer::Response stalled;
        stalled.body = sampleBytes(20000);
        stalled.fault = LoopbackHttpServer::Fault::Stall;
        // Stalling after 8000 bytes keeps the running read's folder open and holding 8000 bytes
        // when the trim runs.
        stalled.faultAfter = 8000;
        server.setRoute(u"/bounded.bin"_s, stalled);
        QList<ReadProgress> reports;
        connect(&reader, &Parlon::AsyncReader::progress, this, [&](const ReadProgress &p) { reports.append(p); });
        const quint64 running = reader.start(u"k"_s, server.url(u"/bounded.bin"_s), 0).read;
        // Waits until 8000 bytes have been reported, so the running folder has its size on disk
        // before the trim.
        QTRY_VERIFY(std::any_of(reports.cbegin(), reports.cend(), [](const ReadProgress &p) { return p.bytesRead >= 8000; }));

        // The trim starts from 24000 + 8000 = 32000 bytes. Removing the three oldest leaves 14000,
        // still above the limit. But read-recent is inside its grace period and the running read
        // is active, so both stay.
        reader.trimDataFolder();
        const QStringList left = QDir(settings.dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        // The oldest go until the folder is within its limit; what is being written stays.
        QVERIFY(!left.contains(u"read-oldest"_s));
        QVERIFY(!left.contains(u"read-older"_s));
        QVERIFY(!left.contains(u"read-old"_s));
        QVERIFY(left.contains(u"read-recent"_s));
        // Two folders remain: read-recent and the running read's own.
        QCOMPARE(left.size(), 2);
        QVERIFY(reader.isActive(running));
        reader.cancel(running);
        server.closeConnections();
    }

    void leftoversTrimmedWhenTheReaderIsMade()
    {
        // What other runs left: a process killed mid-read leaves its folder and its lock file,
        // a live one holds its lock. Made over such a folder, a reader trims it at once.
        QTemporaryDir folder;
        QNetworkAccessManager manager;
        NetworkAsyncReader::Settings settings;
        settings.dataFolder = folder.path() + "/reads"_L1;
        settings.folderLimitBytes = 10000;
        settings.folderGraceMs = 60 * 1000;
        // Like the helper above, but it can also leave an empty ".reading" lock file in the
        // folder.
        const auto leftover = [&](const QString &name, int ageSeconds, bool lockFile) {
            const QString path = settings.dataFolder + u'/' + name;
            QDir().mkpath(path);
            if (lockFile && !QFile(path + "/.reading"_L1).open(QIODevice::WriteOnly))
                return false;
            QFile file(path + "/data.bin"_L1);
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.write(QByteArray(6000, 'x'));
            file.close();
            const QDateTime when = QDateTime::currentDateTime().addSecs(-ageSeconds);
            return file.open(QIODevice::ReadWrite) && file.setFileTime(when, QFileDevice::FileModificationTime);
        };
        // read-old (3000 s old, no lock file) should go. read-killed has a lock file that nobody
        // holds and should go. read-live's lock is held below and should stay. read-unknown,
        // recent and without a lock file, stays inside the grace period.
        QVERIFY(leftover(u"read-old"_s, 3000, false));
        QVERIFY(leftover(u"read-killed"_s, 0, true));
        QVERIFY(leftover(u"read-live"_s, 0, true));
        QVERIFY(leftover(u"read-unknown"_s, 0, false)); // no lock file: spared while recent
        // Takes an exclusive, non-blocking flock on read-live's lock file, as a live process
        // would. The descriptor stays open until the reader has been made.
        const int held = ::open(QFile::encodeName(settings.dataFolder + "/read-live/.reading"_L1).constData(), O_RDONLY);
        QVERIFY(held >= 0);
        QVERIFY(::flock(held, LOCK_EX | LOCK_NB) == 0);

        // Making the reader is enough to trim; trimDataFolder is never called here.
        NetworkAsyncReader reader(&manager, settings);
        const QStringList left = QDir(settings.dataFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        ::close(held);
        // entryList sorts by name by default, so the expected list does not depend on the order
        // the folders were made.
        QCOMPARE(left, (QStringList{u"read-live"_s, u"read-unknown"_s}));
    }

private:
    // The one loopback server shared by every test.
    LoopbackHttpServer server;
};

// A main without a GUI, since the tests only need an event loop.
QTEST_GUILESS_MAIN(AsyncReaderTest)
#include "tst_async_reader.moc"
