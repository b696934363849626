// SPDX-License-Identifier: MIT
// Load benchmark of parlon-service against its peers, side by side in one run, on the same
// language pair, sentences and concurrency:
//   - parlon-service with the translation engine (what clients use),
//   - parlon-service with the echo engine (the HTTP and marker handling alone),
//   - the translation engine's own HTTP server (apertium-apy),
//   - the bare translation pipelines fed the same sentences directly (the engine's own limit).
// Each client keeps one request outstanding on its own keep-alive connection. Prints requests
// (or sentences) per second, median and 99th-percentile latency, and the ratios.

#include "engines/apertiumstream.h"
#include "engines/pairgraph.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using namespace ParlonService;

namespace {

const char *const EnglishSentences[] = {
    "The cat sleeps on the red sofa.", "I would like a cup of coffee, please.", "Where is the train station?",
    "The weather is nice today.", "My brother reads a book every week.", "We are going to the beach tomorrow.",
    "She works in a big hospital in the city.", "Can you help me with my homework?",
    "The children are playing in the garden.", "This restaurant serves very good fish.",
    "He bought a new car last month.", "Please close the door when you leave.", "The museum opens at nine o'clock.",
    "I have lived here for ten years.", "Our teacher explained the lesson again.", "The shop on the corner is closed.",
    "They watched a film at the cinema.", "It is raining and the streets are wet.", "The bus arrives in five minutes.",
    "I forgot my umbrella at the office.", "The river flows through the old town.", "We need more bread and milk.",
    "The meeting was moved to Friday.", "Her garden is full of flowers.", "The dog barks at every stranger.",
    "He speaks three languages fluently.", "The hotel room has a beautiful view.", "I will call you after dinner.",
    "The price of the ticket is too high.", "The library has thousands of old books.",
    "My mother cooks dinner every evening.", "The airport is far from the centre.",
};

struct Stats
{
    QList<qint64> latenciesNs;
    qint64 wallNs = 0;
    int errors = 0;

    double perSecond() const { return wallNs > 0 ? latenciesNs.size() * 1e9 / double(wallNs) : 0; }
    double percentileMs(double p) const
    {
        if (latenciesNs.isEmpty())
            return 0;
        QList<qint64> sorted = latenciesNs;
        std::sort(sorted.begin(), sorted.end());
        const qsizetype index = qMin(sorted.size() - 1, qsizetype(p * double(sorted.size())));
        return double(sorted.at(index)) / 1e6;
    }
};

// Clients over keep-alive connections, each with one request outstanding.
class HttpLoad
{
public:
    HttpLoad(quint16 port, QList<QByteArray> targets, int concurrency, int total, std::function<bool(const QByteArray &)> check)
        : m_port(port), m_targets(std::move(targets)), m_concurrency(concurrency), m_total(total), m_check(std::move(check))
    {
    }

    Stats run()
    {
        QEventLoop loop;
        m_loop = &loop;
        m_clock.start();
        for (int i = 0; i < m_concurrency; ++i) {
            auto client = std::make_unique<Client>();
            client->socket.connectToHost(QHostAddress::LocalHost, m_port);
            Client *raw = client.get();
            QObject::connect(&raw->socket, &QTcpSocket::connected, &loop, [this, raw] { send(raw); });
            QObject::connect(&raw->socket, &QTcpSocket::readyRead, &loop, [this, raw] { read(raw); });
            QObject::connect(&raw->socket, &QTcpSocket::errorOccurred, &loop, [this, raw] {
                if (raw->busy) {
                    ++m_stats.errors;
                    raw->busy = false;
                    ++m_done;
                    finishIfDone();
                }
            });
            m_clients.push_back(std::move(client));
        }
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        m_stats.wallNs = m_clock.nsecsElapsed();
        return m_stats;
    }

private:
    struct Client
    {
        QTcpSocket socket;
        QByteArray buffer;
        qint64 sentAt = 0;
        bool busy = false;
    };

    void send(Client *client)
    {
        if (m_sent >= m_total)
            return;
        const QByteArray &target = m_targets.at(m_sent % m_targets.size());
        ++m_sent;
        client->busy = true;
        client->sentAt = m_clock.nsecsElapsed();
        client->socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    }

    void read(Client *client)
    {
        client->buffer += client->socket.readAll();
        while (true) {
            const qsizetype end = client->buffer.indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QByteArray head = client->buffer.left(end).toLower();
            const qsizetype at = head.indexOf("content-length:");
            if (at < 0) {
                ++m_stats.errors;
                client->socket.abort();
                return;
            }
            const qint64 length = head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toLongLong();
            if (client->buffer.size() < end + 4 + length)
                return;
            const QByteArray body = client->buffer.mid(end + 4, length);
            client->buffer.remove(0, end + 4 + length);
            m_stats.latenciesNs.append(m_clock.nsecsElapsed() - client->sentAt);
            if (!head.startsWith("http/1.1 200") || !m_check(body))
                ++m_stats.errors;
            client->busy = false;
            ++m_done;
            if (finishIfDone())
                return;
            send(client);
        }
    }

    bool finishIfDone()
    {
        if (m_done < m_total)
            return false;
        m_loop->quit();
        return true;
    }

    quint16 m_port;
    QList<QByteArray> m_targets;
    int m_concurrency;
    int m_total;
    std::function<bool(const QByteArray &)> m_check;
    std::vector<std::unique_ptr<Client>> m_clients;
    QElapsedTimer m_clock;
    QEventLoop *m_loop = nullptr;
    Stats m_stats;
    int m_sent = 0;
    int m_done = 0;
};

// The bare pipelines: sentences written straight into null-flush pipelines, as many outstanding
// as there are clients, spread over the pipelines by the work they have.
class PipelineLoad
{
public:
    PipelineLoad(const QString &script, int pipelines, QStringList sentences, int concurrency, int total)
        : m_script(script), m_pipelineCount(pipelines), m_sentences(std::move(sentences)), m_concurrency(concurrency), m_total(total)
    {
    }

    ~PipelineLoad()
    {
        for (auto &pipeline : m_pipelines) {
            pipeline->process.closeWriteChannel();
            if (!pipeline->process.waitForFinished(3000))
                pipeline->process.kill();
            pipeline->process.waitForFinished(3000);
        }
    }

    bool start()
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s);
        for (int i = 0; i < m_pipelineCount; ++i) {
            auto pipeline = std::make_unique<Pipeline>();
            pipeline->process.setProcessEnvironment(environment);
            pipeline->process.start(u"bash"_s, {u"-c"_s, m_script, u"bench"_s, u"-n"_s, QString()});
            if (!pipeline->process.waitForStarted(10000))
                return false;
            m_pipelines.push_back(std::move(pipeline));
        }
        return true;
    }

    // Sends `count` sentences one at a time through every pipeline, so that all are loaded.
    Stats run(int total)
    {
        m_total = total;
        m_sent = m_done = 0;
        m_stats = Stats();
        QEventLoop loop;
        m_loop = &loop;
        for (auto &pipeline : m_pipelines) {
            Pipeline *raw = pipeline.get();
            raw->process.disconnect();
            QObject::connect(&raw->process, &QProcess::readyReadStandardOutput, &loop, [this, raw] { read(raw); });
        }
        m_clock.start();
        for (int i = 0; i < m_concurrency; ++i)
            send();
        QTimer::singleShot(600000, &loop, &QEventLoop::quit);
        loop.exec();
        m_stats.wallNs = m_clock.nsecsElapsed();
        return m_stats;
    }

private:
    struct Pipeline
    {
        QProcess process;
        QByteArray buffer;
        std::deque<qint64> sentAt;
    };

    void send()
    {
        if (m_sent >= m_total)
            return;
        Pipeline *target = nullptr;
        for (auto &pipeline : m_pipelines) {
            if (!target || pipeline->sentAt.size() < target->sentAt.size())
                target = pipeline.get();
        }
        const QString &sentence = m_sentences.at(m_sent % m_sentences.size());
        ++m_sent;
        target->sentAt.push_back(m_clock.nsecsElapsed());
        target->process.write(ApertiumStream::encodeUnit(quint64(m_sent), sentence));
        target->process.write("\0", 1);
    }

    void read(Pipeline *pipeline)
    {
        pipeline->buffer += pipeline->process.readAllStandardOutput();
        while (true) {
            const qsizetype end = pipeline->buffer.indexOf('\0');
            if (end < 0)
                return;
            const QByteArray record = pipeline->buffer.left(end);
            pipeline->buffer.remove(0, end + 1);
            if (record.isEmpty() || pipeline->sentAt.empty())
                continue;
            m_stats.latenciesNs.append(m_clock.nsecsElapsed() - pipeline->sentAt.front());
            pipeline->sentAt.pop_front();
            if (!ApertiumStream::decodeUnit(record))
                ++m_stats.errors;
            if (++m_done >= m_total) {
                m_loop->quit();
                return;
            }
            send();
        }
    }

    QString m_script;
    int m_pipelineCount;
    QStringList m_sentences;
    int m_concurrency;
    int m_total;
    std::vector<std::unique_ptr<Pipeline>> m_pipelines;
    QElapsedTimer m_clock;
    QEventLoop *m_loop = nullptr;
    Stats m_stats;
    int m_sent = 0;
    int m_done = 0;
};

QByteArray encodeQuery(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            out += c;
        else if (u == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

bool waitForHttp(quint16 port, const QByteArray &target, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        if (socket.waitForConnected(500)) {
            socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n");
            QByteArray answer;
            while (socket.waitForReadyRead(5000))
                answer += socket.readAll();
            if (answer.startsWith("HTTP/1.1 200"))
                return true;
        }
        QEventLoop pause;
        QTimer::singleShot(200, &pause, &QEventLoop::quit);
        pause.exec();
    }
    return false;
}

struct Server
{
    QProcess process;
    quint16 port = 0;
    ~Server()
    {
        if (process.state() != QProcess::NotRunning) {
            process.terminate();
            if (!process.waitForFinished(5000))
                process.kill();
            process.waitForFinished(5000);
        }
    }
};

bool startParlon(Server &server, const QString &engine, int pipelines)
{
    const QString binary = QDir(QCoreApplication::applicationDirPath()).filePath(u"parlon-service"_s);
    server.process.setStandardErrorFile(QProcess::nullDevice()); // the request log
    server.process.start(binary, {u"--port"_s, u"0"_s, u"--engine"_s, engine, u"--pipelines"_s, QString::number(pipelines)});
    if (!server.process.waitForStarted(10000) || !server.process.waitForReadyRead(20000))
        return false;
    const QByteArray line = server.process.readLine().trimmed();
    server.port = line.mid(line.lastIndexOf(':') + 1).toUShort();
    return server.port != 0;
}

bool startApy(Server &server, const QString &modesDirectory, int pipelines, int concurrency)
{
    const QString binary = QStandardPaths::findExecutable(u"apertium-apy"_s);
    if (binary.isEmpty())
        return false;
    server.port = freePort();
    server.process.setStandardOutputFile(QProcess::nullDevice());
    server.process.setStandardErrorFile(QProcess::nullDevice());
    // As many pipelines as parlon-service may start, each taking all the clients if needed.
    server.process.start(binary, {u"-p"_s, QString::number(server.port), u"-i"_s, QString::number(pipelines), u"-u"_s,
                                  QString::number(qMax(1, concurrency / pipelines)), modesDirectory});
    return server.process.waitForStarted(10000) && waitForHttp(server.port, "/listPairs", 60000);
}

QString pipelineScript(const QString &modesDirectory, const QString &mode)
{
    QProcess rewrite;
    rewrite.start(u"apertium-wblank-mode"_s, {u"-z"_s, QDir(modesDirectory).filePath(mode + u".mode"_s)});
    rewrite.waitForFinished(10000);
    return QString::fromUtf8(rewrite.readAllStandardOutput()).trimmed();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"Load benchmark of parlon-service against apertium-apy and the bare pipelines."_s);
    parser.addHelpOption();
    parser.addOptions({
        {u"pair"_s, u"Language pair as catalogue codes, joined by '-'; it must be a direct pair."_s, u"FROM-TO"_s, u"en-es"_s},
        {u"sentences"_s, u"File of sentences in the source language, one per line (default: built-in English)."_s, u"FILE"_s},
        {u"concurrency"_s, u"Clients, each with one request outstanding."_s, u"N"_s, u"8"_s},
        {u"requests"_s, u"Requests (sentences) per measurement."_s, u"N"_s, u"2000"_s},
        {u"rounds"_s, u"Measurements of each peer; the median round is reported."_s, u"N"_s, u"3"_s},
        {u"pipelines"_s, u"Pipelines per pair, for every peer."_s, u"N"_s, u"2"_s},
        {u"modes"_s, u"Folder of the installed pairs."_s, u"DIR"_s, u"/usr/share/apertium/modes"_s},
    });
    parser.process(app);

    const QStringList pair = parser.value(u"pair"_s).split(u'-');
    const int concurrency = qMax(1, parser.value(u"concurrency"_s).toInt());
    const int requests = qMax(10, parser.value(u"requests"_s).toInt());
    const int rounds = qMax(1, parser.value(u"rounds"_s).toInt());
    const int pipelines = qMax(1, parser.value(u"pipelines"_s).toInt());
    const QString modes = parser.value(u"modes"_s);

    QStringList sentences;
    if (parser.isSet(u"sentences"_s)) {
        QFile file(parser.value(u"sentences"_s));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
            return 1;
        }
        for (const QByteArray &line : file.readAll().split('\n')) {
            if (!line.trimmed().isEmpty())
                sentences.append(QString::fromUtf8(line.trimmed()));
        }
    } else {
        for (const char *sentence : EnglishSentences)
            sentences.append(QString::fromUtf8(sentence));
    }

    QStringList modeNames;
    for (const QString &file : QDir(modes).entryList({u"*.mode"_s}, QDir::Files))
        modeNames.append(file.chopped(5));
    const std::optional<QStringList> route = PairGraph(modeNames).route(pair.value(0), pair.value(1));
    if (pair.size() != 2 || !route || route->size() != 1) {
        std::fprintf(stderr, "%s is not a direct pair of the installed data\n", qPrintable(parser.value(u"pair"_s)));
        return 1;
    }
    const QString mode = route->first();
    const QString script = pipelineScript(modes, mode);

    QList<QByteArray> parlonTargets;
    QList<QByteArray> apyTargets;
    const QByteArray apyPair = mode.toUtf8().replace('-', "%7C");
    for (const QString &sentence : std::as_const(sentences)) {
        parlonTargets.append("/ajax/services/language/translate?v=1.0&langpair=" + pair.value(0).toUtf8() + "%7C"
                             + pair.value(1).toUtf8() + "&q=" + encodeQuery(sentence));
        apyTargets.append("/translate?langpair=" + apyPair + "&q=" + encodeQuery(sentence));
    }
    const auto hasTranslation = [](const QByteArray &body) {
        return body.contains("\"translatedText\":") && body.contains("\"responseStatus\": 200");
    };

    std::printf("pair %s (mode %s), %d sentences, concurrency %d, %d requests per measurement, %d rounds, "
                "%d pipelines per peer\n",
                qPrintable(parser.value(u"pair"_s)), qPrintable(mode), int(sentences.size()), concurrency, requests, rounds,
                pipelines);
    std::fflush(stdout);

    Server parlon;
    Server echo;
    Server apy;
    if (!startParlon(parlon, u"apertium"_s, pipelines) || !startParlon(echo, u"echo"_s, pipelines)) {
        std::fprintf(stderr, "parlon-service did not start\n");
        return 1;
    }
    const bool haveApy = startApy(apy, modes, pipelines, concurrency);
    if (!haveApy)
        std::fprintf(stderr, "apertium-apy did not start; its row is left out\n");
    PipelineLoad bare(script, pipelines, sentences, concurrency, requests);
    if (!bare.start()) {
        std::fprintf(stderr, "the bare pipeline did not start\n");
        return 1;
    }

    struct Row
    {
        QString name;
        std::function<Stats(int)> measure;
        QList<Stats> results;
    };
    QList<Row> rows = {
        {u"parlon-service"_s, [&](int n) { return HttpLoad(parlon.port, parlonTargets, concurrency, n, hasTranslation).run(); }, {}},
        {u"parlon-service, echo engine"_s, [&](int n) { return HttpLoad(echo.port, parlonTargets, concurrency, n, hasTranslation).run(); }, {}},
        {u"apertium-apy"_s, [&](int n) { return HttpLoad(apy.port, apyTargets, concurrency, n, hasTranslation).run(); }, {}},
        {u"bare pipeline"_s, [&](int n) { return bare.run(n); }, {}},
    };
    if (!haveApy)
        rows.removeAt(2);

    // Warm up every peer (pipelines started, caches filled), then measure in turns so that a
    // noisy moment of the machine does not fall on one peer only.
    for (Row &row : rows)
        row.measure(qMax(200, concurrency * 20));
    for (int round = 0; round < rounds; ++round) {
        for (Row &row : rows)
            row.results.append(row.measure(requests));
    }

    auto median = [](QList<Stats> results) {
        std::sort(results.begin(), results.end(), [](const Stats &a, const Stats &b) { return a.perSecond() < b.perSecond(); });
        return results.at(results.size() / 2);
    };
    std::printf("\n%-30s %12s %10s %10s %8s\n", "peer", "per second", "p50 ms", "p99 ms", "errors");
    QHash<QString, Stats> chosen;
    for (const Row &row : std::as_const(rows)) {
        const Stats stats = median(row.results);
        chosen.insert(row.name, stats);
        std::printf("%-30s %12.1f %10.2f %10.2f %8d\n", qPrintable(row.name), stats.perSecond(), stats.percentileMs(0.50),
                    stats.percentileMs(0.99), stats.errors);
    }
    const Stats service = chosen.value(u"parlon-service"_s);
    const Stats pipeline = chosen.value(u"bare pipeline"_s);
    std::printf("\nparlon-service / bare pipeline throughput: %.2f\n", service.perSecond() / pipeline.perSecond());
    if (haveApy) {
        const Stats apyStats = chosen.value(u"apertium-apy"_s);
        std::printf("parlon-service / apertium-apy throughput:  %.2f\n", service.perSecond() / apyStats.perSecond());
        std::printf("parlon-service / apertium-apy p99 latency: %.2f\n", service.percentileMs(0.99) / apyStats.percentileMs(0.99));
    }
    return 0;
}
