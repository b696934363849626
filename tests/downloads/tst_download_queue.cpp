// SPDX-License-Identifier: MIT
// The download list from inside the component: transport mode as the translation engine
// uses it, and the reader's rarer answers (busy, refusals, oversized reports, reads that
// share an ID) played by a scripted reader.

#include "event_relay.h"
#include "late_binding.h"
#include "loopback_http_server.h"

#include "component/kiv.h"
#include "component/kiv_p.h"
#include "component/download_list_transport.h"
#include "downloads/download_queue.h"
#include "platform/async_reader.h"
#include "platform/platform.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace Qt::StringLiterals;
using Parlon::DownloadRecord;
using Parlon::KivPrivate;
namespace ReadError = Parlon::ReadError;
namespace ReadStatus = Parlon::ReadStatus;
using Kind = Parlon::Outcome::Kind;

namespace {

// A reader whose answers the test gives: start and cancel results in advance, reports and
// completions when the test says so.
class ScriptedReader final : public Parlon::AsyncReader
{
public:
    Parlon::ReadStart start(const QString &key, const QUrl &address, int, const Parlon::ReadLimits &) override
    {
        starts.append(key);
        const int error = startErrors.isEmpty() ? ReadError::None : startErrors.takeFirst();
        if (error != ReadError::None)
            return {0, error, u"The scripted reader refused."_s};
        active.insert(++last);
        keys.insert(last, key);
        addresses.insert(last, address);
        return {last, ReadError::None, {}};
    }
    int cancel(quint64 read) override
    {
        if (!cancelErrors.isEmpty())
            return cancelErrors.takeFirst();
        return active.remove(read) ? ReadError::None : ReadError::RefusesToCancel;
    }
    void discard(quint64 read) override
    {
        active.remove(read);
        discarded.append(read);
    }
    bool isActive(quint64 read) const override { return active.contains(read); }

    void report(quint64 read, int code, const QString &text, qint64 bytes, qint64 total)
    {
        Q_EMIT progress({read, keys.value(read), code, text, bytes, total});
    }
    void complete(quint64 read, int status, const QString &localFile, qint64 bytes)
    {
        active.remove(read);
        Parlon::ReadCompletion completion;
        completion.read = read;
        completion.key = keys.value(read);
        completion.status = status;
        completion.bytesRead = bytes;
        completion.localFile = localFile;
        Q_EMIT completed(completion);
    }

    QList<int> startErrors;
    QList<int> cancelErrors;
    QStringList starts;
    QSet<quint64> active;
    QHash<quint64, QString> keys;
    QHash<quint64, QUrl> addresses;
    QList<quint64> discarded;
    quint64 last = 0;
};

// A component made directly, in a working folder of its own, with its events and message
// boxes recorded.
struct Component
{
    explicit Component(bool scriptedReader)
    {
        qputenv("PARLON_HOME", home.path().toLocal8Bit());
        kiv = std::make_unique<Parlon::Kiv>();
        d = KivPrivate::get(kiv.get());
        if (scriptedReader) {
            auto owned = std::make_unique<ScriptedReader>();
            reader = owned.get();
            d->downloadQueue().setReader(std::move(owned));
        }
        new EventRelay(kiv.get(), [this](const QByteArray &name, const QList<QByteArray> &, const QVariantList &) {
            events.append(name);
        }, &relays);
        QObject::connect(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown, &relays,
                         [this](int style, const QString &text) { boxes.append({style, text}); });
    }
    DownloadRecord record(int index) const { return d->downloadRecord(index); }

    QTemporaryDir home;
    std::unique_ptr<Parlon::Kiv> kiv;
    KivPrivate *d = nullptr;
    ScriptedReader *reader = nullptr;
    QObject relays;
    QList<QByteArray> events;
    QList<QPair<int, QString>> boxes;
};

QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
    return path;
}

// How a read travels: a service request in the download list, one sent synchronously, or
// a host's download.
enum class Carrier { ListRequest, SynchronousRequest, Download };

constexpr int LargeAnswerBytes = 4 * 1024 * 1024;

} // namespace

Q_DECLARE_METATYPE(Carrier)

class DownloadQueueTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        Parlon::Platform::instance()->setScripted(true);
        QVERIFY(server.listen());
        LoopbackHttpServer::Response answer;
        answer.header("Content-Type", "application/json");
        answer.body = R"({"responseData": {"translatedText":"Hej"}, "responseStatus": 200})";
        server.setRoute(u"/translate"_s, answer);
        server.setRoute(u"/"_s, LoopbackHttpServer::Response());
        LoopbackHttpServer::Response missing;
        missing.status = 404;
        server.setRoute(u"/missing"_s, missing);

        // One byte every two seconds: never idle, never done.
        LoopbackHttpServer::Response trickle;
        trickle.body = QByteArray(1000, 'x');
        trickle.fault = LoopbackHttpServer::Fault::Trickle;
        trickle.trickleBytes = 1;
        trickle.trickleMs = 2000;
        server.setRoute(u"/trickle"_s, trickle);
        LoopbackHttpServer::Response large;
        large.body = QByteArray(LargeAnswerBytes, 'x');
        server.setRoute(u"/large"_s, large);
        large.chunked = true;
        server.setRoute(u"/large-chunked"_s, large);
    }

    // What the translation engine relies on: the record's status reaches 6, the answer is in
    // the reader's file, and nothing is raised on the way.
    void transportModeRaisesNothing()
    {
        Component c(false);
        c.d->setDownloadMax(1);
        c.d->setDownloadMode(false);
        c.events.clear();
        const int index = c.d->downloadFile(server.url(u"/translate"_s).toString() + "?q=Hello"_L1, {}, 16);
        QCOMPARE(index, 1);
        QTRY_COMPARE(c.record(index).Status, 6);
        const DownloadRecord record = c.record(index);
        QFile answer(record.AsyncReadTempFile);
        QVERIFY(answer.open(QIODevice::ReadOnly));
        QVERIFY(answer.readAll().contains("\"translatedText\":\"Hej\""));
        QCOMPARE(record.DataByteArray, QByteArray(1, '\0'));
        QVERIFY2(c.events.isEmpty(), c.events.join(' ').constData());
        QVERIFY(c.boxes.isEmpty());
        QCOMPARE(c.kiv->dowloadCountAll(), 1);
        QCOMPARE(c.kiv->dowloadCountCompleted(), 0); // counters are kept in download-manager mode only
        // The engine's reset at the next job discards the answer files of the last one.
        c.d->setDownloadMax(1);
        QVERIFY(!QFile::exists(record.AsyncReadTempFile));
    }

    void failedReadInTransportMode_data()
    {
        QTest::addColumn<bool>("rootAnswers");
        QTest::addColumn<QString>("ending");
        QTest::addColumn<bool>("errorTextSet");
        QTest::addColumn<Kind>("kind");
        // A failed request is the engine's to word (the same in either transport): the list
        // shows no box and leaves the shared error text alone; only a lost connection, which
        // ends a running job, is told there.
        QTest::newRow("root answers") << true << u"Can not find the file you want to download: %1"_s << false
                                      << Kind::Failed;
        QTest::newRow("no root") << false << u"You must be connected to the Internet when you work with 'ActiveX - Parlon'."_s
                                 << true << Kind::NotConnected;
    }
    void failedReadInTransportMode()
    {
        QFETCH(bool, rootAnswers);
        QFETCH(QString, ending);
        QFETCH(bool, errorTextSet);
        QFETCH(Kind, kind);
        Component c(false);
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        c.d->state().configuration.providerRoot = rootAnswers ? server.url(u"/"_s) : QUrl(u"http://127.0.0.1:%1/"_s.arg(closed.serverPort()));
        closed.close();
        c.events.clear();
        const QString url = server.url(u"/missing"_s).toString();
        const int index = c.d->downloadFile(url);
        QTRY_COMPARE(c.record(index).Status, 2);
        const QString expected = ending.contains("%1"_L1) ? ending.arg(url) : ending;
        QCOMPARE(c.d->state().errorText, errorTextSet ? expected : QString());
        QVERIFY(c.boxes.isEmpty());
        QVERIFY(c.events.isEmpty());
        // The record says of which kind the failure was, whatever language its text is in.
        QCOMPARE(c.record(index).ending.kind, kind);
        QCOMPARE(c.record(index).ending.text, expected);
    }

    void readsOfTheSameMillisecondKeepTheirRecords()
    {
        Component c(true);
        c.d->setDownloadMode(true);
        // Two downloads made within one tick share an ID; each still gets its own reports.
        int first = 0;
        int second = 0;
        for (int attempt = 0; attempt < 50 && (first == 0 || c.record(first).ID != c.record(second).ID); ++attempt) {
            first = c.d->downloadFile(u"http://h/a.txt"_s);
            second = c.d->downloadFile(u"http://h/b.txt"_s);
        }
        if (c.record(first).ID != c.record(second).ID)
            QSKIP("no two downloads were made within one millisecond");
        QCOMPARE(c.d->downloads->findDownload(c.record(first).ID, false).toInt(), second);

        c.reader->report(c.record(first).read, ReadStatus::MimeTypeAvailable, u"text/plain"_s, 0, 10);
        QCOMPARE(c.record(first).Status, 1);
        QCOMPARE(c.record(first).AsyncReadFileType, u"text/plain"_s);
        QCOMPARE(c.record(second).Status, 7);
        QCOMPARE(c.record(second).AsyncReadFileType, QString());
    }

    void busyReaderIsAskedAgain()
    {
        Component c(true);
        c.reader->startErrors = {ReadError::Busy, ReadError::Busy};
        const int index = c.d->downloadFile(u"http://h/a.txt"_s);
        QCOMPARE(index, 1);
        QCOMPARE(c.reader->starts.size(), 3);
        QCOMPARE(c.reader->starts.at(2), c.record(1).ID);
        QCOMPARE(c.record(1).Status, 7);
        QVERIFY(c.boxes.isEmpty());
    }

    void refusedStarts_data()
    {
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        QTest::addColumn<Kind>("kind");
        QTest::newRow("stopped") << int(ReadError::Stopped) << u"Interrupted by you! (1) : http://h/a.txt."_s
                                 << Kind::Cancelled;
        QTest::newRow("host unknown") << int(ReadError::HostNotResolved)
                                      << u"You must be connected to the Internet when you work with ActiveX - Parlon."_s
                                      << Kind::NotConnected;
        QTest::newRow("any other") << int(ReadError::Failed) << u"The scripted reader refused."_s << Kind::Failed;
    }
    void refusedStarts()
    {
        QFETCH(int, error);
        QFETCH(QString, message);
        QFETCH(Kind, kind);
        Component c(true);
        c.reader->startErrors = {error};
        int errorNumber = 0;
        QString info;
        QObject relays;
        new EventRelay(c.kiv.get(), [&](const QByteArray &name, const QList<QByteArray> &, const QVariantList &args) {
            if (name == "DownloadComplete") {
                info = LateBinding::dereference(args.at(2)).toString();
                errorNumber = LateBinding::dereference(args.at(6)).toInt();
            }
        }, &relays);
        QCOMPARE(c.d->downloadFile(u"http://h/a.txt"_s), 0);
        QCOMPARE(c.record(1).Status, 2);
        QCOMPARE(info, message);
        QCOMPARE(errorNumber, error);
        QCOMPARE(c.boxes.size(), 1);
        QCOMPARE(c.boxes.first(), qMakePair(16 + 4096, message));
        QCOMPARE(c.record(1).ending.kind, kind);
        QCOMPARE(c.record(1).ending.code, error);
    }

    void cancelRefusals()
    {
        Component c(true);
        c.d->setDownloadMode(true);
        c.d->downloadFile(u"http://h/a.txt"_s);
        c.d->downloadFile(u"http://h/b.txt"_s);

        // A read the reader no longer runs: the record is interrupted all the same, quietly.
        c.reader->cancelErrors = {ReadError::RefusesToCancel};
        c.d->downloadCancel(false, 1);
        QCOMPARE(c.record(1).Status, 2);
        QCOMPARE(c.record(1).ending.kind, Kind::Cancelled);
        QVERIFY(c.boxes.isEmpty());

        // Any other refusal is told, and the download goes on.
        c.reader->cancelErrors = {ReadError::Failed};
        c.d->downloadCancel(false, 2);
        QCOMPARE(c.record(2).Status, 7);
        QCOMPARE(c.boxes.size(), 1);
        QVERIFY(c.boxes.first().second.startsWith(u"DownloadCancel()  did return error number %1, (2) \nhttp://h/b.txt.\n"_s
                                                          .arg(ReadError::Failed)));
        QVERIFY(c.events.contains("DownloadComplete"));
    }

    void reportsTheRecordCanNotHold()
    {
        Component c(true);
        c.d->downloadFile(u"http://h/big.iso"_s);
        const quint64 read = c.record(1).read;
        c.reader->report(read, ReadStatus::DownloadingData, {}, 1000, qint64(3) * 1024 * 1024 * 1024);
        QCOMPARE(c.record(1).Status, 4);
        // A size that fits again brings it back.
        c.reader->report(read, ReadStatus::DownloadingData, {}, 1000, 4000);
        QCOMPARE(c.record(1).Status, 1);
    }

    void unknownSizeStaysInQueue()
    {
        Component c(true);
        const QString data = writeFile(c.home.path() + "/answer.txt"_L1, "Hej");
        c.d->downloadFile(u"http://h/answer.txt"_s);
        const quint64 read = c.record(1).read;
        c.reader->report(read, ReadStatus::CacheFileNameAvailable, data, 0, 0);
        c.reader->report(read, ReadStatus::DownloadingData, {}, 3, 0);
        QCOMPARE(c.record(1).Status, 7);
        QCOMPARE(c.record(1).AsyncReadTempFile, data);
        c.reader->complete(read, 1, data, 3);
        QCOMPARE(c.record(1).Status, 6);
        QCOMPARE(c.record(1).DownloadedBytes, 3);
    }

    void synchronousReadReturnsWhenDone()
    {
        Component c(true);
        const QString data = writeFile(c.home.path() + "/answer.txt"_L1, "Hej");
        QTimer::singleShot(50, c.reader, [&] { c.reader->complete(c.reader->last, 1, data, 3); });
        const int index = c.d->downloadFile(u"http://h/answer.txt"_s, {}, Parlon::ReadOption::Synchronous);
        QCOMPARE(index, 1);
        QCOMPARE(c.record(1).Status, 6);
    }

    void discardedRecordsForgetTheirReads()
    {
        Component c(true);
        c.d->setDownloadMode(true);
        c.d->downloadFile(u"http://h/a.txt"_s);
        const quint64 read = c.record(1).read;
        c.d->setDownloadMax(5);
        QCOMPARE(c.reader->discarded, QList<quint64>{read});
        c.events.clear();
        // A late report of that read finds no record.
        c.reader->report(read, ReadStatus::DownloadingData, {}, 5, 10);
        QVERIFY(c.events.isEmpty());
        QCOMPARE(c.kiv->dowloadCountAll(), 0);
        QCOMPARE(c.d->downloads->upperBound(), 5);
    }

    void failedSaveLeavesTheTargetAsItWas()
    {
        Component c(true);
        c.d->setDownloadMode(true);
        const QString target = writeFile(c.home.path() + "/kept.txt"_L1, "old content");
        c.d->downloadFile(u"http://h/kept.txt"_s, target);
        const quint64 read = c.record(1).read;
        const QString vanished = c.home.path() + "/vanished.txt"_L1;
        c.reader->report(read, ReadStatus::CacheFileNameAvailable, vanished, 0, 11);
        c.reader->complete(read, 1, vanished, 11);
        QFile kept(target);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("old content"));
        QCOMPARE(QDir(c.home.path()).entryList({u"kept.txt*"_s}, QDir::Files), QStringList{u"kept.txt"_s});
        QCOMPARE(c.record(1).Status, 1);
        QCOMPARE(c.d->state().errorText, u"FileDownload(), did return error number 53, File not found"_s);
        QCOMPARE(c.boxes.last(), qMakePair(16 + 4096, c.d->state().errorText));
    }

    void answersWithoutEnd_data()
    {
        QTest::addColumn<Carrier>("carrier");
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("error"); // ReadError::None: the read ends whole
        const int timedOut = ReadError::TimedOut;
        const int failed = ReadError::Failed;
        QTest::newRow("trickle, request in the list") << Carrier::ListRequest << u"/trickle"_s << timedOut;
        QTest::newRow("trickle, synchronous request") << Carrier::SynchronousRequest << u"/trickle"_s << timedOut;
        QTest::newRow("trickle, download") << Carrier::Download << u"/trickle"_s << timedOut;
        QTest::newRow("too large, request in the list") << Carrier::ListRequest << u"/large"_s << failed;
        QTest::newRow("too large in chunks, request in the list") << Carrier::ListRequest << u"/large-chunked"_s << failed;
        QTest::newRow("too large, synchronous request") << Carrier::SynchronousRequest << u"/large"_s << failed;
        QTest::newRow("too large in chunks, synchronous request")
                << Carrier::SynchronousRequest << u"/large-chunked"_s << failed;
        // The size limit is the service requests'; a host's download may be as large as it is.
        QTest::newRow("large download") << Carrier::Download << u"/large"_s << int(ReadError::None);
    }
    void answersWithoutEnd()
    {
        // A server that keeps a request alive with a byte now and then never lets the idle
        // time-out fire; one that answers without end would fill the memory. Service requests
        // end at their total time limit and their answer size limit, downloads at their
        // lowest speed, in every transport.
        QFETCH(Carrier, carrier);
        QFETCH(QString, path);
        QFETCH(int, error);
        Component c(false);
        Parlon::Configuration &configuration = c.d->state().configuration;
        configuration.providerRoot = server.url(u"/"_s);
        configuration.idleTimeoutMs = 10000;
        configuration.requestTimeoutMs = 1500;
        configuration.lowSpeedBytes = 10;
        configuration.lowSpeedSeconds = 1;
        configuration.maxAnswerBytes = LargeAnswerBytes / 4;
        const QString url = server.url(path).toString();
        QElapsedTimer clock;
        clock.start();
        if (carrier == Carrier::SynchronousRequest) {
            Parlon::DownloadListTransport transport(*c.d);
            const QString file = c.home.path() + "/answer.tmp"_L1;
            const Parlon::Outcome outcome = transport.download(url, file);
            QCOMPARE(outcome.code, error);
            QCOMPARE(outcome.kind, Kind::Failed);
            QVERIFY(!QFile::exists(file));
        } else {
            Parlon::DownloadOptions options;
            options.serviceRequest = carrier == Carrier::ListRequest;
            const int index = c.d->downloadFile(url, {}, 0, options);
            QTRY_VERIFY_WITH_TIMEOUT(c.record(index).Status == 2 || c.record(index).Status == 6, 8000);
            QCOMPARE(c.record(index).Status, error == ReadError::None ? 6 : 2);
            QCOMPARE(c.record(index).ending.code, error);
        }
        QVERIFY2(clock.elapsed() < 8000, qPrintable(u"ended after %1 ms"_s.arg(clock.elapsed())));
    }

    void manyFailuresAtOnceDoNotNest_data()
    {
        QTest::addColumn<bool>("downloadManager");
        QTest::newRow("transport mode") << false;
        QTest::newRow("download-manager mode") << true;
    }
    void manyFailuresAtOnceDoNotNest()
    {
        // Every read fails at once, as when a service drops every connection. The first
        // failure's connection test waits in an event loop of its own, in which the other
        // completions arrive; handled there, each would test the connection again and nest a
        // level deeper, as deep as there are reads.
        QFETCH(bool, downloadManager);
        constexpr int Reads = 40;
        Component c(true);
        c.d->setDownloadMax(Reads);
        c.d->setDownloadMode(downloadManager);
        // The provider's root takes every connection and never answers; it notes how deep in
        // nested event loops each connection test was started.
        QTcpServer root;
        QVERIFY(root.listen(QHostAddress::LocalHost));
        QList<QTcpSocket *> held;
        int deepest = 0;
        QObject::connect(&root, &QTcpServer::newConnection, &root, [&] {
            while (QTcpSocket *socket = root.nextPendingConnection())
                held.append(socket);
            deepest = qMax(deepest, QThread::currentThread()->loopLevel());
        });
        c.d->state().configuration.providerRoot = QUrl(u"http://127.0.0.1:%1/"_s.arg(root.serverPort()));
        c.d->state().configuration.connectTimeoutMs = 2000;
        for (int i = 0; i < Reads; ++i)
            QVERIFY(c.d->downloadFile(u"http://h/%1.txt"_s.arg(i)) > 0);
        const int topLevel = QThread::currentThread()->loopLevel();
        for (int i = 1; i <= Reads; ++i)
            QTimer::singleShot(0, c.reader, [&c, i] { c.reader->complete(c.record(i).read, 0, {}, 0); });

        QTRY_VERIFY([&] {
            for (int i = 1; i <= Reads; ++i) {
                if (c.record(i).Status != 2)
                    return false;
            }
            return true;
        }());
        // One connection test for the whole burst, started one loop deeper than the test's own.
        QTRY_COMPARE(held.size(), 1);
        QVERIFY2(deepest <= topLevel + 2, qPrintable(u"connection test at loop level %1"_s.arg(deepest)));
        for (int i = 1; i <= Reads; ++i)
            QCOMPARE(c.record(i).ending.kind, Kind::Failed);
        qDeleteAll(held);
    }

private:
    LoopbackHttpServer server;
};

QTEST_MAIN(DownloadQueueTest)
#include "tst_download_queue.moc"
