// SPDX-License-Identifier: MIT
// parlon-service: answers the translation, detection, text-page, page-translation and speech
// requests of Parlon on the loopback interface, backed by engines installed on this computer.

#include "engines/apertiumengine.h"
#include "engines/echoengine.h"
#include "engines/languagedetector.h"
#include "engines/speechsynthesizer.h"
#include "http/faults.h"
#include "http/httpserver.h"
#include "pagetranslator.h"
#include "service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <memory>
#include <sys/socket.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace ParlonService;

namespace {

// A self-pipe: the signal handler writes one byte into end 1, and the event loop watches end 0, so
// Qt work happens outside the handler.
int signalPipe[2] = {-1, -1};

// Does nothing but call write(), which may be called from a signal handler. The result is ignored:
// if the byte cannot be written, an earlier byte is already waiting to be read.
void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(signalPipe[1], &byte, 1);
}

// SIGTERM and SIGINT end the event loop, so that everything shuts down in order: the listener
// closes, pipelines are stopped and the speech thread finishes.
void quitOnTerminationSignals(QCoreApplication &app)
{
    // If the pair cannot be made, no handlers are installed and SIGTERM and SIGINT keep their
    // default action of ending the process at once.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0)
        return;
    // Parented to the application, so it lives until the end of main.
    auto *notifier = new QSocketNotifier(signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [notifier] {
        char byte;
        [[maybe_unused]] const ssize_t got = ::read(signalPipe[0], &byte, 1);
        // After the first signal, further bytes are left unread, since quitting has already been
        // asked for.
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
    // Both termination signals share one handler. SIGPIPE is ignored, so a write to a socket whose
    // peer has closed returns an error instead of killing the process.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal are restarted instead of failing with EINTR.
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    ::signal(SIGPIPE, SIG_IGN);
}

// Accepts minimum to maximum inclusive and prints the allowed span otherwise. The value is
// returned even when out of range, so each caller must test ok. For example, --port 70000 parses,
// but 70000 > 65535, so ok becomes false and main returns 2.
int positiveOption(const QCommandLineParser &parser, const QString &name, int minimum, int maximum, bool *ok)
{
    // Text that is not a number sets ok to false and gives 0.
    const int value = parser.value(name).toInt(ok);
    *ok = *ok && value >= minimum && value <= maximum;
    if (!*ok)
        std::fprintf(stderr, "parlon-service: --%s needs a number from %d to %d\n", qPrintable(name), minimum, maximum);
    return value;
}

// The pairs to get ready at start-up when --warm is not given: what the demonstration uses, and
// English to the language of the user's locale (the interface texts are translated from English).
QStringList defaultWarmPairs()
{
    QStringList pairs{u"en-es"_s};
    // The language part of the locale name: "fr_FR" gives "fr", so "en-fr" is added. An English
    // locale or the "C" locale adds nothing, since English to English is no pair.
    const QString local = QLocale().name().section(u'_', 0, 0);
    if (!local.isEmpty() && local != u"en"_s && local != u"C"_s)
        pairs.append(u"en-"_s + local);
    return pairs;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(u"parlon-service"_s);
    QCoreApplication::setApplicationVersion(QStringLiteral(PARLON_VERSION));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        u"The local translation service of Parlon: translation, language detection, the text page, page "
        "translation and speech over HTTP, with engines installed on this computer, and a JSON translation API "
        "(POST /translate, POST /detect, GET /languages) for other programs. It listens on 127.0.0.1 unless "
        "--host says otherwise; it has no authentication, so only listen where every client may use it."_s);
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addOptions({
        {u"port"_s, u"Port to listen on; 0 picks a free one."_s, u"N"_s, u"47801"_s},
        {u"host"_s, u"Address to listen on (default 127.0.0.1). Another address lets other computers use the "
                    "service, which has no authentication."_s, u"ADDRESS"_s, u"127.0.0.1"_s},
        {u"idle-exit"_s, u"Exit after this many seconds without a request (0, the default, never)."_s, u"SECONDS"_s,
         u"0"_s},
        {u"log-text"_s, u"Show the texts of requests in the request log (by default only their length)."_s},
        {u"max-connections"_s, u"Most connections open at once; beyond them a client gets 503."_s, u"N"_s, u"256"_s},
        {u"connection-timeout"_s, u"Seconds a connection may stay without a request, or with an answer the client "
                                  "does not read, before it is closed."_s, u"SECONDS"_s, u"120"_s},
        {u"warm"_s, u"Language pairs to start at once, comma-separated (default: en-es and English to the "
                    "locale's language; \"none\" for none)."_s, u"PAIRS"_s},
        {u"faults"_s,
         u"Failures to inject into every request, for tests: latency=MS, stall, drop, http500, http503, empty, "
         "malformed, abuse, unreliable, lose-marker (comma-separated)."_s,
         u"LIST"_s},
        {u"engine"_s, u"Translation engine: apertium (default) or echo (upper-cases every row, any pair)."_s,
         u"NAME"_s, u"apertium"_s},
        {u"apertium-modes"_s, u"Folder of the installed translation pairs."_s, u"DIR"_s,
         u"/usr/share/apertium/modes"_s},
        {u"pipelines"_s, u"Most pipelines running at once per language pair."_s, u"N"_s, u"2"_s},
        {u"memory"_s, u"Megabytes of recent translations each language pair keeps, so that a row it has translated "
                      "before is answered at once (0: none)."_s, u"MB"_s, u"32"_s},
        {u"pipeline-timeout"_s, u"Milliseconds without progress after which a busy pipeline is restarted."_s,
         u"MS"_s, u"20000"_s},
    });
    // Handles --help and --version, and stops the program on options it cannot parse, before any
    // value is read.
    parser.process(app);

    // Every invalid value makes main return 2 before any engine, socket or signal handler is set
    // up.
    bool ok = false;
    const int port = positiveOption(parser, u"port"_s, 0, 65535, &ok);
    if (!ok)
        return 2;
    const int pipelines = positiveOption(parser, u"pipelines"_s, 1, 64, &ok);
    if (!ok)
        return 2;
    const int pipelineTimeout = positiveOption(parser, u"pipeline-timeout"_s, 100, 3600000, &ok);
    if (!ok)
        return 2;
    const int memoryMegabytes = positiveOption(parser, u"memory"_s, 0, 64 * 1024, &ok);
    if (!ok)
        return 2;
    const int idleExit = positiveOption(parser, u"idle-exit"_s, 0, 365 * 24 * 3600, &ok);
    if (!ok)
        return 2;
    HttpServerLimits limits;
    limits.maxConnections = positiveOption(parser, u"max-connections"_s, 1, 100000, &ok);
    if (!ok)
        return 2;
    // At most 24 × 3600 = 86400 seconds, so the product, 86,400,000 ms, fits in an int.
    limits.idleTimeoutMs = positiveOption(parser, u"connection-timeout"_s, 1, 24 * 3600, &ok) * 1000;
    if (!ok)
        return 2;
    QHostAddress address;
    // Only literal addresses are accepted; a host name fails here.
    if (!address.setAddress(parser.value(u"host"_s))) {
        std::fprintf(stderr, "parlon-service: --host needs an IP address, such as 127.0.0.1, ::1 or 0.0.0.0\n");
        return 2;
    }
    QString faultError;
    const std::optional<FaultPlan> faults = FaultPlan::parse(parser.value(u"faults"_s), &faultError);
    if (!faults) {
        std::fprintf(stderr, "parlon-service: --faults: %s\n", qPrintable(faultError));
        return 2;
    }

    // Picked by name; any name other than echo or apertium exits with 2.
    std::unique_ptr<TranslationEngine> engine;
    const QString engineName = parser.value(u"engine"_s);
    if (engineName == u"echo") {
        engine = std::make_unique<EchoEngine>();
    } else if (engineName == u"apertium") {
        ApertiumEngine::Options options;
        options.modesDirectory = parser.value(u"apertium-modes"_s);
        options.pipelinesPerPair = pipelines;
        options.stallTimeoutMs = pipelineTimeout;
        // Megabytes are turned into QChar units of two bytes: 32 MB is 33,554,432 bytes, or
        // 16,777,216 characters. The qint64 arithmetic keeps the largest value, 64 × 1024 MB, from
        // overflowing an int.
        options.memoryChars = qint64(memoryMegabytes) * 1024 * 1024 / qint64(sizeof(QChar));
        auto apertium = std::make_unique<ApertiumEngine>(options);
        // An empty pair graph is only a warning; the service still starts and refuses each pair.
        if (apertium->graph().isEmpty())
            std::fprintf(stderr, "parlon-service: no translation pairs in %s; every pair will be refused\n",
                         qPrintable(options.modesDirectory));
        engine = std::move(apertium);
    } else {
        std::fprintf(stderr, "parlon-service: --engine must be apertium or echo\n");
        return 2;
    }

    // Installed only after every option has been checked, so the early returns leave signal
    // handling untouched.
    quitOnTerminationSignals(app);

    LanguageDetector detector;
    SpeechSynthesizer speech;
    QNetworkAccessManager network;
    PageTranslator pages(&network, engine.get(), &detector);
    Service service(engine.get(), &speech, &pages, *faults);
    // Declared after service, so it is destroyed first, before the service that its handler refers
    // to.
    HttpServer server([&service](const HttpRequest &request, HttpServer::Responder respond) {
        service.handle(request, respond);
    }, *faults, limits);
    // The service gets the live connection count on demand through this callback, not as a copy.
    service.setConnectionCounter([&server] { return server.connectionCount(); });
    // The texts users send travel in these query keys; the log shows their length only.
    const QList<QByteArray> textKeys = parser.isSet(u"log-text"_s) ? QList<QByteArray>() : QList<QByteArray>{"q", "text"};
    // Each log line and its newline go out in one fwrite, so lines do not interleave with other
    // writes to stderr.
    server.setLogger([](const QByteArray &line) {
        const QByteArray out = line + '\n';
        std::fwrite(out.constData(), 1, size_t(out.size()), stderr);
    }, textKeys);
    const QString hostText = address.protocol() == QAbstractSocket::IPv6Protocol ? u"[%1]"_s.arg(address.toString())
                                                                                 : address.toString();
    // Failing to listen exits with 1, unlike the 2 used for bad options.
    if (!server.listen(address, quint16(port))) {
        std::fprintf(stderr, "parlon-service: cannot listen on %s:%d: %s\n", qPrintable(hostText), port,
                     qPrintable(server.errorString()));
        return 1;
    }
    if (!address.isLoopback())
        std::fprintf(stderr, "parlon-service: listening on %s, reachable from other computers; the service has no "
                             "authentication\n", qPrintable(hostText));

    // Exits after a quiet spell, for services started on a user's behalf. The spell starts when
    // the last answer has been written: a request still being answered (a long translation) is
    // activity, however long it takes.
    QTimer idleExitTimer;
    // With 0 no timer is started, and the service runs until a signal.
    if (idleExit > 0) {
        idleExitTimer.setSingleShot(true);
        idleExitTimer.setInterval(idleExit * 1000);
        // When the spell ends while an answer is still being worked on, the timer is started again
        // instead of quitting.
        QObject::connect(&idleExitTimer, &QTimer::timeout, &app, [&server, &idleExitTimer] {
            if (server.requestsInProgress() > 0)
                idleExitTimer.start();
            else
                QCoreApplication::quit();
        });
        // Each received request and each ended request restarts the spell, so it is counted from
        // the latest of them.
        QObject::connect(&server, &HttpServer::requestReceived, &idleExitTimer, qOverload<>(&QTimer::start));
        QObject::connect(&server, &HttpServer::requestEnded, &idleExitTimer, qOverload<>(&QTimer::start));
        // Started at once, so a service that never gets a request still exits.
        idleExitTimer.start();
    }

    // Pipelines started now are ready when the first request comes; a request made before then
    // waits for them rather than starting cold ones of its own.
    QElapsedTimer warmClock;
    // Measures from here to the end of each pair's rehearsal, as shown in the log line.
    warmClock.start();
    // Once the pipelines are ready, one request goes through the whole answer path, so that the
    // first client's request costs what any later one does.
    QObject::connect(engine.get(), &TranslationEngine::warmed, &app,
                     [&warmClock, &service](const QString &from, const QString &to) {
                         // The log line is printed only after the rehearsal request has been
                         // answered, not when the pipelines alone are ready.
                         service.rehearse(from, to, [&warmClock, from, to] {
                             std::fprintf(stderr, "parlon-service: warm start of %s-%s done in %lld ms\n",
                                          qPrintable(from), qPrintable(to), warmClock.elapsed());
                         });
                     });
    // Empty parts are skipped: "en-es,,fr-ca" gives two pairs, and an entry of "none" is skipped
    // below.
    const QStringList warmPairs = parser.isSet(u"warm"_s) ? parser.value(u"warm"_s).split(u',', Qt::SkipEmptyParts)
                                                          : defaultWarmPairs();
    for (const QString &pair : warmPairs) {
        if (pair.trimmed() == u"none"_s)
            continue;
        const QString from = pair.section(u'-', 0, 0).trimmed();
        // Everything after the first dash is the target, so "en-es" gives "en" and "es", and a
        // pair without a dash gives an empty target.
        const QString to = pair.section(u'-', 1).trimmed();
        // Only pairs named with --warm are reported when they cannot be warmed; the default locale
        // pair is silently skipped if it is not installed.
        if (!engine->warm(from, to) && parser.isSet(u"warm"_s))
            std::fprintf(stderr, "parlon-service: --warm: no translation from %s to %s\n", qPrintable(from),
                         qPrintable(to));
    }

    // Uses the bound port, so with --port 0 the printed address shows the port the system picked.
    const QString base = u"http://%1:%2"_s.arg(hostText).arg(server.port());
    service.setBaseUrl(base);
    // Flushed at once, because stdout to a pipe is fully buffered and a reader would otherwise not
    // see the line.
    std::printf("listening on %s\n", qPrintable(base));
    std::fflush(stdout);

    const int status = app.exec();
    // The server is closed after the event loop ends, before the locals above are destroyed.
    server.close();
    return status;
}
