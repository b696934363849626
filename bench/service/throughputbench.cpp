// SPDX-License-Identifier: MIT
// Throughput and first-answer benchmark of the translation service, side by side with its peer
// in one run:
//   1. a long English text (the licence texts of this system, repeated to --size bytes)
//      translated to Spanish by one "apertium eng-spa" process (the engine's own command line),
//      and by "parlon translate" end to end through parlon-service, with and without the
//      service's memory of recent translations, and in requests of the component's usual 2048
//      characters instead of the larger ones parlon sends to a local service; the ratios;
//   2. the first translation of a short sentence after the service starts, with and without
//      the pipelines warmed at start-up, sent at once and after a pause, against a warm one
//      after the same pause and against warm ones sent back to back; every sentence distinct.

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
#include <iterator>

#include <sys/resource.h>
#include <unistd.h>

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

// Processor seconds (user and system) of the ended child processes of this program and of
// everything they waited for: a pipeline's programs are counted once its shell is reaped.
double childrenCpuSeconds()
{
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Processor seconds used so far by a running process and every process below it (/proc).
double treeCpuSeconds(qint64 pid)
{
    const double ticks = double(::sysconf(_SC_CLK_TCK));
    double total = 0;
    QList<qint64> pending{pid};
    while (!pending.isEmpty()) {
        const qint64 next = pending.takeLast();
        QFile stat(u"/proc/%1/stat"_s.arg(next));
        if (stat.open(QIODevice::ReadOnly)) {
            // Fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
            const QList<QByteArray> fields = stat.readAll().split(')').last().simplified().split(' ');
            if (fields.size() > 12)
                total += (fields.at(11).toDouble() + fields.at(12).toDouble()) / ticks;
        }
        for (const QString &task : QDir(u"/proc/%1/task"_s.arg(next)).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile children(u"/proc/%1/task/%2/children"_s.arg(next).arg(task));
            if (children.open(QIODevice::ReadOnly)) {
                for (const QByteArray &child : children.readAll().simplified().split(' ')) {
                    if (!child.isEmpty())
                        pending.append(child.toLongLong());
                }
            }
        }
    }
    return total;
}

// Wall and processor seconds of one run; wall is -1 when the run failed.
struct Timing
{
    double wall = -1;
    double cpu = 0;
};

// One "apertium eng-spa" process over the file.
Timing peerRun(const QString &input, const QString &output)
{
    const double cpuBefore = childrenCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    QProcess peer;
    peer.start(u"apertium"_s, {u"-f"_s, u"txt"_s, u"eng-spa"_s, input, output});
    if (!peer.waitForFinished(-1) || peer.exitCode() != 0)
        return {};
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    return {wall, childrenCpuSeconds() - cpuBefore};
}

// "parlon translate" of the file through the service; the processor time is parlon's and the
// service's (with its pipelines) during the run.
Timing parlonRun(quint16 port, qint64 servicePid, const QString &input, const QString &output, const QString &home,
                 const QStringList &options)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"PARLON_SERVICE"_s, u"http://127.0.0.1:%1"_s.arg(port));
    environment.insert(u"PARLON_HOME"_s, home);
    environment.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    const double cpuBefore = childrenCpuSeconds();
    const double serviceBefore = treeCpuSeconds(servicePid);
    QElapsedTimer clock;
    clock.start();
    QProcess parlon;
    parlon.setProcessEnvironment(environment);
    parlon.setStandardOutputFile(output);
    parlon.setStandardErrorFile(QProcess::nullDevice());
    parlon.start(binary(u"parlon"_s), QStringList{u"--answers"_s, u"6"_s, u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s,
                                                  u"es"_s, input} + options);
    if (!parlon.waitForFinished(-1) || parlon.exitCode() != 0)
        return {};
    const double wall = double(clock.nsecsElapsed()) / 1e9;
    return {wall, childrenCpuSeconds() - cpuBefore + treeCpuSeconds(servicePid) - serviceBefore};
}

QByteArray loadAverage()
{
    QFile file(u"/proc/loadavg"_s);
    // The first three fields: the averages over 1, 5 and 15 minutes.
    return file.open(QIODevice::ReadOnly) ? file.readAll().simplified().split(' ').mid(0, 3).join(' ')
                                          : QByteArray("unknown");
}

// Short sentences of about the same length, each sent once per service, so that no answer can
// come from the service's memory of recent translations.
constexpr const char *FirstSentence = "The weather is nice today.";
constexpr const char *PausedSentence = "My sister likes green apples.";
constexpr const char *WarmSentences[] = {
    "The old man walks to the market.", "We will visit the museum tomorrow.", "This book is very interesting.",
    "The children play in the park.",   "Our neighbours bought a new house.", "The river flows to the sea.",
    "She writes a letter to her friend.", "The train leaves at nine o'clock.", "He cooks dinner for his family.",
    "The cat sleeps on the warm chair.", "They opened a small shop in town.", "I forgot my umbrella at work.",
    "The teacher explains the lesson.",  "Birds sing early in the morning.",  "The shop closes at six today.",
};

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
        double bestPeer = -1, bestOurs = -1, bestNoMemory = -1, bestSmall = -1;
        QList<double> peerCpu, oursCpu, noMemoryCpu, smallCpu;
        auto keep = [](double &best, QList<double> &cpu, const Timing &timing) {
            if (timing.wall <= 0)
                return;
            if (best < 0 || timing.wall < best)
                best = timing.wall;
            cpu.append(timing.cpu);
        };
        // parlon translate, with these options, against a fresh service with these arguments.
        auto ourRun = [&](const QStringList &arguments, const QStringList &options = {}) {
            Service service;
            if (!service.start(QStringList{u"--pipelines"_s, pipelines, u"--warm"_s, u"en-es"_s} + arguments)
                || !service.waitForWarmStart(120000))
                return Timing();
            return parlonRun(service.port, service.process.processId(), input, work.filePath(u"ours.txt"_s),
                             work.filePath(u"home"_s), options);
        };
        // The component's usual request size, which parlon raises against the local service.
        const QStringList smallRequests{u"--max-uri"_s, u"2048"_s};
        std::printf("   load average before: %s\n", loadAverage().constData());
        for (int round = 0; round < rounds; ++round) {
            const Timing peer = peerRun(input, work.filePath(u"peer.txt"_s));
            const Timing ours = ourRun({});
            const Timing noMemory = ourRun({u"--memory"_s, u"0"_s});
            const Timing small = ourRun({}, smallRequests);
            std::printf("  round %d (wall s / processor s): apertium eng-spa %.2f / %.2f, parlon translate %.2f / %.2f, "
                        "without memory %.2f / %.2f, --max-uri 2048 %.2f / %.2f\n",
                        round + 1, peer.wall, peer.cpu, ours.wall, ours.cpu, noMemory.wall, noMemory.cpu, small.wall,
                        small.cpu);
            std::fflush(stdout);
            keep(bestPeer, peerCpu, peer);
            keep(bestOurs, oursCpu, ours);
            keep(bestNoMemory, noMemoryCpu, noMemory);
            keep(bestSmall, smallCpu, small);
        }
        std::printf("   load average after: %s\n", loadAverage().constData());
        if (bestPeer < 0 || bestOurs < 0 || bestNoMemory < 0 || bestSmall < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        // The processor time is that of every process of a side (the peer's whole pipeline; parlon,
        // the service and its pipelines), the median of the rounds: a side that already keeps
        // both cores busy can only be beaten by doing less work.
        std::printf("%-66s %8.3f MB/s, %5.2f processor s\n", "apertium eng-spa (one process)", megabytes / bestPeer,
                    median(peerCpu));
        std::printf("%-66s %8.3f MB/s, %5.2f processor s\n",
                    qPrintable(u"parlon translate via parlon-service (%1 pipelines)"_s.arg(pipelines)),
                    megabytes / bestOurs, median(oursCpu));
        std::printf("%-66s %8.3f MB/s, %5.2f processor s\n",
                    qPrintable(u"parlon translate via parlon-service (%1 pipelines, --memory 0)"_s.arg(pipelines)),
                    megabytes / bestNoMemory, median(noMemoryCpu));
        std::printf("%-66s %8.3f MB/s, %5.2f processor s\n",
                    qPrintable(u"parlon translate --max-uri 2048 via parlon-service (%1 pipelines)"_s.arg(pipelines)),
                    megabytes / bestSmall, median(smallCpu));
        std::printf("throughput ratio (parlon / apertium): %.2f; without memory: %.2f; with --max-uri 2048: %.2f "
                    "(target: at least 1.5)\n\n",
                    bestPeer / bestOurs, bestPeer / bestNoMemory, bestPeer / bestSmall);
    }

    std::printf("== First translation of a short sentence after start-up, against a warm one\n"
                "   first: the first translation request after the service printed its address; with a pause,\n"
                "   after the warm start said it was done (when there is one) and then the pause.\n"
                "   warm after the pause: one more request after the same pause (both pay for waking an idle\n"
                "   pipeline); warm back to back: the median of the next %d requests, one right after another.\n"
                "   Every request has a sentence of its own, so that the service's memory answers none of them;\n"
                "   the service runs with its default settings otherwise. Each figure is a median of --rounds.\n",
                int(std::size(WarmSentences)));
    std::printf("   load average before: %s\n", loadAverage().constData());
    warmClientSide();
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
        QList<double> firsts, pausedWarms, warms;
        for (int round = 0; round < rounds; ++round) {
            Service service;
            if (!service.start(c.arguments + QStringList{u"--pipelines"_s, pipelines}))
                return 1;
            if (c.pauseMs > 0) {
                if (c.warmStart && !service.waitForWarmStart(120000)) {
                    std::fprintf(stderr, "the warm start did not end\n");
                    return 1;
                }
                QThread::msleep(c.pauseMs);
            }
            firsts.append(translateOnce(service.port, FirstSentence));
            QThread::msleep(c.pauseMs);
            pausedWarms.append(translateOnce(service.port, PausedSentence));
            QList<double> next;
            for (const char *sentence : WarmSentences)
                next.append(translateOnce(service.port, sentence));
            warms.append(median(next));
        }
        if (firsts.contains(-1) || pausedWarms.contains(-1) || warms.contains(-1)) {
            std::fprintf(stderr, "a translation request failed\n");
            return 1;
        }
        const double first = median(firsts), pausedWarm = median(pausedWarms), warm = median(warms);
        // The target is for a service started beforehand (its warm start done) that gets its first
        // request: the first request against a warm one after the same pause.
        std::printf("%-30s first %7.1f ms; warm after the same pause %6.1f ms, ratio %6.2f; warm back to back "
                    "%5.1f ms, ratio %6.2f%s\n",
                    c.name, first, pausedWarm, first / pausedWarm, warm, first / warm,
                    c.warmStart && c.pauseMs > 0 ? " (target: the first ratio at most 1.5)" : "");
        std::fflush(stdout);
    }
    return 0;
}
