// The command-line host as users run it: results, references, events, message boxes,
// scripts and exit statuses.

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

class ParlonCliTest : public QObject
{
    Q_OBJECT

    Run parlon(const QStringList &args, const QByteArray &input = {})
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PARLON_HOME"_s, home.path());
        env.remove(u"PARLON_PLATFORM"_s);
        process.setProcessEnvironment(env);
        process.start(qEnvironmentVariable("PARLON_BIN") + u"/parlon"_s, args);
        if (!process.waitForStarted())
            return {};
        process.write(input);
        process.closeWriteChannel();
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

private Q_SLOTS:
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
        QTest::newRow("no command") << QStringList{} << 2 << u"usage"_s;
        QTest::newRow("unknown command") << QStringList{u"frob"_s} << 2 << u"unknown command"_s;
        QTest::newRow("missing script") << QStringList{u"script"_s, u"/nonexistent/x"_s} << 2 << u"can not read"_s;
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

private:
    QTemporaryDir home;
};

QTEST_GUILESS_MAIN(ParlonCliTest)
#include "tst_parlon_cli.moc"
