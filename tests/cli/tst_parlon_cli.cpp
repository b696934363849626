// The command-line host as users run it: results, references, events, message boxes,
// scripts and exit statuses; translation and detection through the real service, the
// command line's options and help, and what becomes of bad input and failed output.

#include "local_service.h"
#include "program_run.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QUrl>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using Run = ProgramRun;

class ParlonCliTest : public QObject
{
    Q_OBJECT

    // Runs parlon in the test's home folder; PARLON_SERVICE is the service given, if any.
    // How standard output is taken can be changed (a file, a pipe closed at once).
    Run parlon(const QStringList &args, const QByteArray &input = {}, const QString &service = {},
               const std::function<void(QProcess &)> &output = {})
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PARLON_HOME"_s, home->path());
        env.remove(u"PARLON_PLATFORM"_s);
        if (service.isEmpty()) {
            env.remove(u"PARLON_SERVICE"_s);
        } else {
            env.insert(u"PARLON_SERVICE"_s, service);
            // The consent question opens the terms in a browser; not from a test.
            env.insert(u"PARLON_PLATFORM"_s, u"scripted"_s);
        }
        return runProgram(u"parlon"_s, args, env, input, output);
    }

private Q_SLOTS:
    // Every test has a home of its own: a consent recorded by one is not another's.
    void init() { home = std::make_unique<QTemporaryDir>(); }

    void calls_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        QTest::newRow("count") << QStringList{u"call"_s, u"LanguageCount"_s} << u"52\n"_s;
        QTest::newRow("count of table") << QStringList{u"call"_s, u"LanguageCount"_s, u"1"_s} << u"107\n"_s;
        QTest::newRow("count of pages") << QStringList{u"call"_s, u"LanguageCount"_s, u"2"_s} << u"57\n"_s;
        QTest::newRow("count of nothing") << QStringList{u"call"_s, u"LanguageCount"_s, u"3"_s} << u"0\n"_s;
        QTest::newRow("code") << QStringList{u"call"_s, u"Language"_s, u"12"_s, u"3"_s} << u"en\n"_s;
        QTest::newRow("index") << QStringList{u"call"_s, u"GetLanguageIndex"_s, u"Svenska"_s, u"2"_s} << u"50\n"_s;
        QTest::newRow("version") << QStringList{u"call"_s, u"Version"_s} << u"1.0.0\n"_s;
        QTest::newRow("boolean") << QStringList{u"call"_s, u"LanguageIsRTL"_s, u"ar"_s} << u"true\n"_s;
        QTest::newRow("unicode out") << QStringList{u"call"_s, u"Language"_s, u"28"_s, u"2"_s} << u"日本語\n"_s;
    }
    void calls()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, out);
        const Run run = parlon(args);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, out);
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("unknown member") << QStringList{u"call"_s, u"Frobnicate"_s} << 2 << u"Unknown member 'Frobnicate'"_s;
        QTest::newRow("bad argument") << QStringList{u"call"_s, u"Language"_s, u"twelve"_s} << 2 << u"not a whole number"_s;
        QTest::newRow("too many") << QStringList{u"call"_s, u"Version"_s, u"1"_s} << 2 << u"takes no arguments"_s;
        QTest::newRow("raised error") << QStringList{u"call"_s, u"GetLanguageIndex"_s, u"sv"_s, u"7"_s} << 1
                                      << u"Invalid procedure call or argument"_s;
        QTest::newRow("no command") << QStringList{} << 2 << u"a command is needed"_s;
        QTest::newRow("unknown command") << QStringList{u"frob"_s} << 2 << u"unknown command"_s;
        QTest::newRow("unknown option") << QStringList{u"translate"_s, u"--frob"_s} << 2 << u"Unknown option 'frob'"_s;
        QTest::newRow("option without its value") << QStringList{u"translate"_s, u"--to"_s} << 2 << u"Missing value after '--to'"_s;
        QTest::newRow("call without member") << QStringList{u"call"_s} << 2 << u"call takes MEMBER"_s;
        QTest::newRow("two files") << QStringList{u"detect"_s, u"a"_s, u"b"_s} << 2 << u"detect takes [FILE|-]"_s;
        QTest::newRow("missing script") << QStringList{u"script"_s, u"/nonexistent/x"_s} << 2
                                        << u"cannot read /nonexistent/x: No such file or directory"_s;
        QTest::newRow("missing text") << QStringList{u"translate"_s, u"/nonexistent/x"_s} << 2
                                      << u"cannot read /nonexistent/x: No such file or directory"_s;
        QTest::newRow("request size too small") << QStringList{u"translate"_s, u"--max-uri"_s, u"50"_s} << 2
                                                << u"--max-uri takes a number from 100 to 32767, not \"50\""_s;
        QTest::newRow("request size beyond a short") << QStringList{u"translate"_s, u"--max-uri"_s, u"40000"_s} << 2
                                                     << u"--max-uri takes a number from 100 to 32767"_s;
    }
    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QFETCH(QString, err);
        const Run run = parlon(args);
        QCOMPARE(run.status, status);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

    void messageBoxesAnswered()
    {
        // Answered No: the unknown name is refused; by default (Yes) it is passed on.
        Run run = parlon({u"--answers"_s, u"7"_s, u"call"_s, u"LanguageIsRTL"_s, u"Klingon"_s});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"false\n"_s);
        QVERIFY2(run.err.startsWith(u"msgbox 4148: Can not detect the language code from your specified value "
                                    "'ToLngPairIndexOrLanguageOrCode = Klingon' to the function Translate.\n\n"
                                    "Do you want to continue?\n"_s), qPrintable(run.err));
    }

    void eventsPrinted()
    {
        const Run run = parlon({u"--events"_s, u"call"_s, u"LanguageIsRTL"_s, u"60"_s});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"event TranslationDone(0, Invalid property index 'ToLngPairIndexOrLanguageOrCode = 60' "
                          "to the function Translate., false, 0, 0, 0, 0, 0, 0, )\nfalse\n"_s);
        QVERIFY(run.err.startsWith(u"msgbox 4112: Invalid property index"_s));
    }

    void script()
    {
        const QByteArray text = "# settings keep their limits\n"
                                "MaxURI=50\n"
                                "MaxURI\n"
                                "GoogleKey='a key'   # quoted like an argument\n"
                                "GoogleKey\n"
                                "\n"
                                "GetLanguageIndex $'Sven\\x73ka' 2\n"
                                "LanguageIsRTL xx\n"
                                "wait SendingInfo\n"
                                "pump 10\n";
        const Run run = parlon({u"--events"_s, u"script"_s, u"-"_s}, text);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"100\na key\n50\nevent SendingInfo(Can not detect the language code from your specified value "
                          "'ToLngPairIndexOrLanguageOrCode = xx' to the function Translate., true)\nfalse\n"_s);
    }

    void scriptWaitTimesOut()
    {
        const Run run = parlon({u"script"_s, u"-"_s}, "Version\nwait TranslationDone 50\nVersion\n");
        QCOMPARE(run.status, 3);
        QCOMPARE(run.out, u"1.0.0\n"_s);
        QVERIFY(run.err.contains(u"stdin:2:"_s));
    }

    void scriptStopsAtFailure()
    {
        const Run run = parlon({u"script"_s, u"-"_s}, "Version\nNoSuchMember 1\nVersion\n");
        QCOMPARE(run.status, 2);
        QCOMPARE(run.out, u"1.0.0\n"_s);
        QVERIFY(run.err.contains(u"stdin:2: "_s));
    }

    void membersListed()
    {
        const Run run = parlon({u"members"_s});
        QCOMPARE(run.status, 0);
        const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
        QVERIFY(lines.contains(u"property MaxURI: short (read/write)"_s));
        QVERIFY(lines.contains(u"property Language(Index: short, [InfoType: int &], [LanguageType: int &]): string (read)"_s));
        QVERIFY(lines.contains(u"method GetLanguageIndex(LanguageNameOrCode: string &, [LanguageType: int &]): short"_s));
        QVERIFY(lines.contains(u"event SendingInfo(sInfo: string, IsError: bool)"_s));
    }

    void negativeArgumentsReachTheMember()
    {
        // After the member's name everything is its arguments, even what looks like an option.
        const Run run = parlon({u"call"_s, u"Language"_s, u"-1"_s});
        QVERIFY2(run.status != 2 && !run.err.contains(u"Unknown option"_s), qPrintable(run.err));
    }

    void help_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("overview") << QStringList{u"--help"_s}
                                  << QStringList{u"Usage: parlon [options] COMMAND"_s, u"--answers <N,N,...>"_s,
                                                 u"--yes"_s, u"translate [FILE|-]"_s, u"  languages"_s,
                                                 u"  members"_s, u"Exit status:"_s};
        QTest::newRow("translate") << QStringList{u"translate"_s, u"--help"_s}
                                   << QStringList{u"Usage: parlon translate [options] [FILE|-]"_s,
                                                  u"--encoding <NAME>"_s, u"--to <L>"_s, u"--events"_s};
        QTest::newRow("call") << QStringList{u"call"_s, u"--help"_s}
                              << QStringList{u"Usage: parlon call [options] MEMBER [ARG...]"_s};
        QTest::newRow("languages") << QStringList{u"languages"_s, u"-h"_s}
                                   << QStringList{u"Usage: parlon languages [options]\n"_s, u"--json"_s};
        QTest::newRow("version") << QStringList{u"--version"_s} << QStringList{u"parlon 1.0.0\n"_s};
    }
    void help()
    {
        QFETCH(QStringList, args);
        QFETCH(QStringList, expected);
        const Run run = parlon(args);
        QCOMPARE(run.status, 0);
        for (const QString &text : expected)
            QVERIFY2(run.out.contains(text), qPrintable(text + u" not in:\n"_s + run.out));
    }

    void consentGivenByYes()
    {
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        // Without a terminal the consent question takes its default, No: nothing is sent.
        Run run = parlon({u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s}, "Hello\n", service.address());
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"msgbox 4388: "_s), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        // --yes accepts, and the consent is recorded for the next runs.
        run = parlon({u"--yes"_s, u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s}, "Hello\n", service.address());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"HELLO\n"_s);
        run = parlon({u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s}, "Hello\n", service.address());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"HELLO\n"_s);
        QVERIFY2(!run.err.contains(u"msgbox"_s), qPrintable(run.err));
    }

    void languageArgumentsAsUsersTypeThem_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("pair");
        QTest::newRow("catalogue codes") << u"en"_s << u"es"_s << u"en%7Ces"_s;
        QTest::newRow("ISO 639-2") << u"eng"_s << u"spa"_s << u"en%7Ces"_s;
        QTest::newRow("BCP 47") << u"en-GB"_s << u"pt-BR"_s << u"en%7Cpt"_s;
        QTest::newRow("Bokmål and Traditional Chinese") << u"nb"_s << u"zh-Hant"_s << u"no%7Czh-TW"_s;
        QTest::newRow("names") << u"English"_s << u"Svenska"_s << u"en%7Csv"_s;
    }
    void languageArgumentsAsUsersTypeThem()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, pair);
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        const Run run = parlon({u"--yes"_s, u"translate"_s, u"--from"_s, from, u"--to"_s, to}, "Good day\n",
                               service.address());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, u"GOOD DAY\n"_s);
        // the service's log comes in through the event loop
        QTRY_COMPARE(service.requests().filter(u"langpair="_s + pair).size(), 1);
    }

    // Against the local service the requests are as long as the component allows, unless the
    // command line says otherwise; either way every row comes back in its place.
    void requestSizeReachesTheComponent_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("requests");
        QTest::newRow("local default") << QStringList{} << 1;
        QTest::newRow("the component's usual size") << QStringList{u"--max-uri"_s, u"2048"_s} << 5;
    }
    void requestSizeReachesTheComponent()
    {
        QFETCH(QStringList, options);
        QFETCH(int, requests);
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        QString text;
        for (int row = 0; row < 300; ++row)
            text += u"Row number %1 of a text.\n"_s.arg(row);
        const Run run = parlon(QStringList{u"--yes"_s, u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s} + options,
                               text.toUtf8(), service.address());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, text.toUpper());
        QTRY_COMPARE(service.requests().filter(u"/translate?"_s).size(), requests);
    }

    void eventsBesideTheTranslation()
    {
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        const Run run = parlon({u"--events"_s, u"translate"_s, u"--yes"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s},
                               "One\r\n\r\nTwo\r\n", service.address());
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"ONE\r\n\r\nTWO\r\n"_s);
        QVERIFY2(run.err.contains(u"event TranslationDone(100, "_s), qPrintable(run.err));
    }

    void inputEncodings_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("latin1 read as UTF-8") << QStringList{} << "Un caf\xE9 noir\n"_ba << 2 << QString()
                                              << u"not valid UTF-8 at byte 6 (0xe9)"_s;
        QTest::newRow("latin1 named") << QStringList{u"--encoding"_s, u"latin1"_s} << "Un caf\xE9 noir\n"_ba << 0
                                      << u"UN CAFÉ NOIR\n"_s << QString();
        QTest::newRow("unknown encoding") << QStringList{u"--encoding"_s, u"klingon-8"_s} << "x\n"_ba << 2
                                          << QString() << u"unknown encoding 'klingon-8'"_s;
    }
    void inputEncodings()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        const Run run = parlon(QStringList{u"--yes"_s, u"translate"_s, u"--from"_s, u"fr"_s, u"--to"_s, u"es"_s}
                                       + options, input, service.address());
        QCOMPARE(run.status, status);
        QCOMPARE(run.out, out);
        QVERIFY2(run.err.contains(err), qPrintable(run.err));
    }

    void outputThatCannotBeWritten_data()
    {
        QTest::addColumn<bool>("closedPipe");
        QTest::addColumn<QString>("err");
        QTest::newRow("full disk") << false << u"parlon: cannot write the output: No space left on device\n"_s;
        QTest::newRow("closed pipe, quietly") << true << QString();
    }
    void outputThatCannotBeWritten()
    {
        QFETCH(bool, closedPipe);
        QFETCH(QString, err);
        QProcess reader; // a reader that ends at once, without reading
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        const Run run = parlon({u"--yes"_s, u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s},
                               "Nothing of this arrives.\n", service.address(), [&](QProcess &process) {
                                   if (closedPipe) {
                                       process.setStandardOutputProcess(&reader);
                                       reader.start(u"true"_s, {});
                                       QVERIFY(reader.waitForFinished());
                                   } else {
                                       process.setStandardOutputFile(u"/dev/full"_s);
                                   }
                               });
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err, err);
    }

    void unreachableServiceSaysWhatToDo()
    {
        // A port where nothing listens, on an address this host does not start a service for.
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString address = u"http://127.0.0.2:%1"_s.arg(server.serverPort());
        server.close();
        const Run run = parlon({u"--yes"_s, u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s}, "Hi\n", address);
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"No translation service answers at "_s + address), qPrintable(run.err));
        QVERIFY2(run.err.contains(u"parlon-service --port %1"_s.arg(QUrl(address).port())), qPrintable(run.err));
    }

    void localServiceStartedWhenNothingAnswers()
    {
        QProcess help;
        help.start(qEnvironmentVariable("PARLON_BIN") + u"/parlon-service"_s, {u"--help"_s});
        QVERIFY(help.waitForFinished(30000));
        if (!help.readAllStandardOutput().contains("--idle-exit"))
            QSKIP("this parlon-service has no --idle-exit yet");

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        const QString address = u"http://127.0.0.1:%1"_s.arg(server.serverPort());
        server.close();
        Run run = parlon({u"detect"_s}, "Hej på dig, hur mår du i dag? Det är en vacker dag.\n", address);
        const QRegularExpressionMatch started =
                QRegularExpression(u"started parlon-service at \\S+ \\(process (\\d+)\\)"_s).match(run.err);
        const auto stop = qScopeGuard([&] {
            if (started.hasMatch())
                ::kill(pid_t(started.captured(1).toLongLong()), SIGTERM);
        });
        QVERIFY2(started.hasMatch(), qPrintable(run.err));
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"sv\n"_s);
        // The next command finds it running.
        run = parlon({u"detect"_s}, "Good morning, how are you today? It is a lovely day.\n", address);
        QCOMPARE(run.status, 0);
        QCOMPARE(run.out, u"en\n"_s);
        QVERIFY2(!run.err.contains(u"started"_s), qPrintable(run.err));
    }

    void questionsOnATerminal_data()
    {
        const QStringList translate{u"translate"_s, u"--from"_s, u"en"_s, u"--to"_s, u"es"_s};
        const QStringList save{u"call"_s, u"ShowSaveW"_s, u"0"_s, QString(), QString()};
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("prompt");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // the first line; "HOME" stands for the test's home
        const QByteArray consent = "Have you read and accept Google AJAX API Terms of Use?\nYes, No (default)? [y/N] ";
        QTest::newRow("consent: yes") << translate << consent << "y\n"_ba << 0 << u"HELLO"_s;
        QTest::newRow("consent: the default, no") << translate << consent << "\n"_ba << 1 << QString();
        QTest::newRow("consent: a word, after a wrong one") << translate << consent << "maybe\nYES\n"_ba << 0
                                                            << u"HELLO"_s;
        const QByteArray name = "Save file as\nName of the file to save (Enter cancels): ";
        QTest::newRow("save dialog: a name") << save << name << "notes.txt\n"_ba << 0 << u"HOME/notes.txt"_s;
        QTest::newRow("save dialog: cancelled") << save << name << "\n"_ba << 0 << QString();
    }
    void questionsOnATerminal()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, prompt);
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        QFETCH(QString, out);
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        // Standard error on a terminal of the test's own, which is the program's controlling
        // terminal; standard input and output stay pipes.
        int master = -1;
        int terminal = -1;
        QCOMPARE(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
        const auto closeTerminal = qScopeGuard([&] { ::close(master); ::close(terminal); });
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PARLON_HOME"_s, home->path());
        env.insert(u"PARLON_SERVICE"_s, service.address());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home->path());
        process.setChildProcessModifier([terminal] {
            ::setsid();
            ::ioctl(terminal, TIOCSCTTY, 0);
            ::dup2(terminal, STDERR_FILENO);
        });
        process.start(qEnvironmentVariable("PARLON_BIN") + u"/parlon"_s, args);
        QVERIFY(process.waitForStarted());
        process.write("Hello\n");
        process.closeWriteChannel();

        QByteArray shown;
        const auto read = [&] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(master, buffer, sizeof buffer)) > 0;)
                shown.append(buffer, got);
            return shown.replace("\r\n", "\n");
        };
        QTRY_VERIFY_WITH_TIMEOUT(read().contains(prompt), 60000);
        QCOMPARE(::write(master, answer.constData(), size_t(answer.size())), ssize_t(answer.size()));
        QTRY_VERIFY_WITH_TIMEOUT((read(), process.state() == QProcess::NotRunning), 60000);
        QCOMPARE(process.exitCode(), status);
        QCOMPARE(QString::fromUtf8(process.readAllStandardOutput()).section(u'\n', 0, 0),
                 QString(out).replace(u"HOME"_s, QDir(home->path()).canonicalPath()));
        if (answer.startsWith("maybe"))
            QVERIFY2(shown.contains("Please answer with one of the choices."), shown.constData());
    }

    void languagesOfTheService()
    {
        LocalService service;
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        Run run = parlon({u"languages"_s, u"--from"_s, u"eng"_s}, {}, service.address());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.split(u'\n').contains(u"es\tSpanish"_s), qPrintable(run.out));

        run = parlon({u"languages"_s, u"--json"_s}, {}, service.address());
        QCOMPARE(run.status, 0);
        const QJsonArray languages = QJsonDocument::fromJson(run.out.toUtf8())[u"languages"_s].toArray();
        const auto english = std::find_if(languages.begin(), languages.end(),
                                          [](const QJsonValue &entry) { return entry[u"code"_s] == u"en"_s; });
        QVERIFY2(english != languages.end(), qPrintable(run.out));
        QVERIFY((*english)[u"targets"_s].toArray().contains(QJsonObject{{u"code"_s, u"es"_s}, {u"name"_s, u"Spanish"_s}}));

        run = parlon({u"languages"_s, u"--from"_s, u"Klingon"_s}, {}, service.address());
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(u"translates nothing from Klingon"_s), qPrintable(run.err));
    }

private:
    std::unique_ptr<QTemporaryDir> home;
};

QTEST_GUILESS_MAIN(ParlonCliTest)
#include "tst_parlon_cli.moc"
