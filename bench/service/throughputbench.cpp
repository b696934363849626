// SPDX-License-Identifier: MIT
// Throughput and first-answer benchmark of the translation service, side by side with its peer
// in one run:
//   1. a long English text (the licence texts of this system, repeated to --size bytes)
//      translated to Spanish by one "apertium eng-spa" process (the engine's own command line),
//      and by "parlon translate" end to end through parlon-service, with and without the
//      service's memory of recent translations; the ratios of throughputs;
//   2. the first translation of a short sentence after the service starts, with and without
//      the pipelines warmed at start-up, sent at once and after a pause, against a warm one.

// Runs are interleaved, so that load from other programs on the machine weighs on all sides
// alike; each throughput figure is the best of --rounds, each first-translation figure a median.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QString binary(const QString &name)
{
    return QDir(QCoreApplication::applicationDirPath()).filePath(name);
}

QByteArray longText(qint64 size)
{
    QByteArray source;
    for (const QString &name : QDir(u"/usr/share/common-licenses"_s).entryList(QDir::Files, QDir::Name)) {
        QFile file(u"/usr/share/common-licenses/"_s + name);
        if (file.open(QIODevice::ReadOnly))
            source += file.readAll();
    }
    if (source.isEmpty())
        source = "The house is red and the car is blue.\n";
    QByteArray text;
    while (text.size() < size)
        text += source;
    text.truncate(size);
    text.truncate(text.lastIndexOf('\n') + 1); // whole lines
    return text;
}

// A running service and the address it listens on.
struct Service
{
    QProcess process;
    quint16 port = 0;
    qint64 startMs = 0; // from the start of the process to its first line
    QByteArray errorOutput;

    bool start(const QStringList &arguments)
    {
        QElapsedTimer clock;
        clock.start();
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(binary(u"parlon-service"_s), QStringList{u"--port"_s, u"0"_s} + arguments);
        if (!process.waitForStarted(10000))
            return false;
        while (!process.canReadLine() && process.waitForReadyRead(30000)) {
        }
        const QByteArray line = process.readLine().trimmed();
        startMs = clock.elapsed();
        port = line.mid(line.lastIndexOf(':') + 1).toUShort();
        return port != 0;
    }
    // Waits until the service says that its warm start is done; false after timeoutMs.
    bool waitForWarmStart(int timeoutMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < timeoutMs) {
            errorOutput += process.readAllStandardError();
            if (errorOutput.contains("warm start of"))
                return true;
            process.waitForReadyRead(100);
        }
        return false;
    }
    ~Service()
    {
        process.terminate();
        if (!process.waitForFinished(10000))
            process.kill();
        process.waitForFinished(5000);
    }
};

// The first connection a program makes sets up the network layer; done here against a listener
// of the bench's own, so that no service's first answer pays for the bench's start-up.
void warmClientSide()
{
    QTcpServer listener;
    if (!listener.listen(QHostAddress::LocalHost, 0))
        return;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    socket.waitForConnected(5000);
    listener.waitForNewConnection(5000);
}

// One translation request over a fresh connection; milliseconds, or -1 on failure.
double translateOnce(quint16 port, const QByteArray &sentence)
{
    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(10000))
        return -1;
    socket.write("GET /ajax/services/language/translate?v=1.0&langpair=en%7Ces&q=" + QUrl::toPercentEncoding(QString::fromUtf8(sentence))
                 + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
    QByteArray answer;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(60000))
        answer += socket.readAll();
    answer += socket.readAll();
    if (!answer.contains("\"responseStatus\": 200"))
        return -1;
    return double(clock.nsecsElapsed()) / 1e6;
}

// Seconds for one "apertium eng-spa" process over the file, or -1.
double peerSeconds(const QString &input, const QString &output)
{
    QElapsedTimer clock;
    clock.start();
    QProcess peer;
    peer.start(u"apertium"_s, {u"-f"_s, u"txt"_s, u"eng-spa"_s, input, output});
    if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

// Seconds for "parlon translate" of the file through the service, or -1.
double parlonSeconds(quint16 port, const QString &input, const QString &output, const QString &home)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PARLON_SERVICE"_s, u"http://127.0.0.1:%1"_s.arg(port));
    environment.insert(u"PARLON_HOME"_s, home);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    QElapsedTimer clock;
    clock.start();
    QProcess parlon;
    parlon.setProcessEnvironment(environment);
    parlon.setStandardOutputFile(output);
    parlon.setStandardErrorFile(QProcess::nullDevice());
    parlon.start(binary(u"parlon"_s), {u"--answers"_s, u"6"_s, u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s, input});
    if (!parlon.waitForFinished(-1) || parlon.exitCode() != 0)
        return -1;
    return double(clock.nsecsElapsed()) / 1e9;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Throughput of parlon translate through parlon-service against one apertium "
                                     "process, and the first translation after start-up against a warm one."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"size"_s, u"Bytes of English text."_s, u"N"_s, u"358400"_s},
        {u"rounds"_s, u"Interleaved rounds; the best of each side counts."_s, u"N"_s, u"2"_s},
        {u"pipelines"_s, u"Pipelines per pair for the service."_s, u"N"_s, u"2"_s},
        {u"pause"_s, u"Milliseconds between start-up and the first request in the paused runs."_s, u"MS"_s, u"3000"_s},
        {u"skip-throughput"_s, u"Only measure the first translation."_s},
    });
    parser.process(app);
    const int rounds = qMax(1, parser.value(u"rounds"_s).toInt());
    const QString pipelines = parser.value(u"pipelines"_s);

    QTemporaryDir work;
    const QString input = work.filePath(u"input.txt"_s);
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly))
            return 1;
        file.write(longText(parser.value(u"size"_s).toLongLong()));
    }
    const double megabytes = double(QFileInfo(input).size()) / 1e6;

    if (!parser.isSet(u"skip-throughput"_s)) {
        // Rows that occur more than once: the service's memory of recent translations answers
        // their repeats without the engine, which the line without memory leaves out.
        QFile file(input);
        file.open(QIODevice::ReadOnly);
        QSet<QByteArray> distinct;
        qsizetype rows = 0;
        for (const QByteArray &row : file.readAll().split('\n')) {
            if (row.trimmed().isEmpty())
                continue;
            ++rows;
            distinct.insert(row.trimmed());
        }
        std::printf("== %0.3f MB of English to Spanish (%lld rows with text, %lld of them distinct), best of %d "
                    "interleaved rounds;\n   each parlon run against a service of its own, started with its warm "
                    "start done\n",
                    megabytes, qlonglong(rows), qlonglong(distinct.size()), rounds);
        double bestPeer = -1, bestOurs = -1, bestNoMemory = -1;
        auto keepBest = [](double &best, double value) {
            if (value > 0 && (best < 0 || value < best))
                best = value;
        };
        // Seconds for parlon translate against a fresh service with these arguments, or -1.
        auto ourRun = [&](const QStringList &arguments) {
            Service service;
            if (!service.start(QStringList{u"--pipelines"_s, pipelines, u"--warm"_s, u"en-es"_s} + arguments)
                || !service.waitForWarmStart(120000))
                return -1.0;
            return parlonSeconds(service.port, input, work.filePath(u"ours.txt"_s), work.filePath(u"home"_s));
        };
        for (int round = 0; round < rounds; ++round) {
            const double peer = peerSeconds(input, work.filePath(u"peer.txt"_s));
            const double ours = ourRun({});
            const double noMemory = ourRun({u"--memory"_s, u"0"_s});
            std::printf("  round %d: apertium eng-spa %.2f s, parlon translate %.2f s, without memory %.2f s\n",
                        round + 1, peer, ours, noMemory);
            std::fflush(stdout);
            keepBest(bestPeer, peer);
            keepBest(bestOurs, ours);
            keepBest(bestNoMemory, noMemory);
        }
        if (bestPeer < 0 || bestOurs < 0 || bestNoMemory < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        std::printf("%-66s %8.3f MB/s\n", "apertium eng-spa (one process)", megabytes / bestPeer);
        std::printf("%-66s %8.3f MB/s\n",
                    qPrintable(u"parlon translate via parlon-service (%1 pipelines)"_s.arg(pipelines)),
                    megabytes / bestOurs);
        std::printf("%-66s %8.3f MB/s\n",
                    qPrintable(u"parlon translate via parlon-service (%1 pipelines, --memory 0)"_s.arg(pipelines)),
                    megabytes / bestNoMemory);
        std::printf("throughput ratio (parlon / apertium): %.2f; without memory: %.2f\n\n", bestPeer / bestOurs,
                    bestPeer / bestNoMemory);
    }

    std::printf("== First translation of a short sentence after start-up, against a warm one\n"
                "   first: the first translation request after the service printed its address; with a pause,\n"
                "   after the warm start said it was done (when there is one) and then the pause.\n"
                "   warm: the median of the next 15 requests, back to back; after a pause: one more request\n"
                "   after the same pause, so that both sides pay for waking an idle pipeline.\n"
                "   The service's memory is off (--memory 0), so that every request reaches the pipelines.\n");
    warmClientSide();
    const QByteArray sentence = "The weather is nice today.";
    const int pause = parser.value(u"pause"_s).toInt();
    struct Case
    {
        const char *name;
        QStringList arguments;
        bool warmStart;
        int pauseMs;
    };
    const Case cases[] = {
        {"no warm start, at once", {u"--warm"_s, u"none"_s}, false, 0},
        {"warm start, at once", {u"--warm"_s, u"en-es"_s}, true, 0},
        {"no warm start, after a pause", {u"--warm"_s, u"none"_s}, false, pause},
        {"warm start, after a pause", {u"--warm"_s, u"en-es"_s}, true, pause},
    };
    for (const Case &c : cases) {
        QList<double> firsts, warms, pausedWarms;
        for (int round = 0; round < rounds; ++round) {
            Service service;
            if (!service.start(c.arguments + QStringList{u"--pipelines"_s, pipelines, u"--memory"_s, u"0"_s}))
                return 1;
            if (c.pauseMs > 0) {
                if (c.warmStart && !service.waitForWarmStart(120000)) {
                    std::fprintf(stderr, "the warm start did not end\n");
                    return 1;
                }
                QThread::msleep(c.pauseMs);
            }
            firsts.append(translateOnce(service.port, sentence));
            QList<double> next;
            for (int i = 0; i < 15; ++i)
                next.append(translateOnce(service.port, sentence));
            warms.append(median(next));
            if (c.pauseMs > 0) {
                QThread::msleep(c.pauseMs);
                pausedWarms.append(translateOnce(service.port, sentence));
            }
        }
        const double first = median(firsts), warm = median(warms);
        std::printf("%-30s first %8.1f ms; warm %6.1f ms, ratio %7.2f", c.name, first, warm, warm > 0 ? first / warm : 0);
        if (!pausedWarms.isEmpty()) {
            const double pausedWarm = median(pausedWarms);
            std::printf("; warm after the pause %6.1f ms, ratio %5.2f", pausedWarm, pausedWarm > 0 ? first / pausedWarm : 0);
        }
        std::printf("\n");
        std::fflush(stdout);
    }
    return 0;
}
