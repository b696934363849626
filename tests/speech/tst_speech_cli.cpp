// SPDX-License-Identifier: MIT
// The speech commands of the command-line host on a machine without a sound card (the null
// output), and the voice's events in a script.

#include "local_service.h"
#include "program_run.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace Qt::StringLiterals;

using Run = ProgramRun;

class SpeechCliTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QProcessEnvironment environment(const QString &service = {}) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PARLON_HOME"_s, m_home.path());
        env.insert(u"PARLON_AUDIO"_s, u"null"_s);
        if (!service.isEmpty())
            env.insert(u"PARLON_SERVICE"_s, service);
        return env;
    }

    Run parlon(const QStringList &args, const QByteArray &input = {}, const QString &service = {})
    {
        return runProgram(u"parlon"_s, args, environment(service), input);
    }

private Q_SLOTS:
    void aScriptWaitsForTheWords()
    {
        const Run run = parlon({u"--events"_s, u"script"_s, u"-"_s},
                               "Speak 'Hello world' 19\nwait WhileSpeaking 10000\npump 2000\nSpeaking\n");
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QVERIFY2(run.out.contains(u"event WhileSpeaking(0, 5)\n"_s), qPrintable(run.out));
        QVERIFY2(run.out.contains(u"event WhileSpeaking(6, 5)\n"_s), qPrintable(run.out));
        QVERIFY2(run.out.endsWith(u"false\n"_s), qPrintable(run.out)); // heard to the end
    }

    void speakReadsTextFilesAndStandardInput_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("arguments") << QStringList{u"speak"_s, u"Good"_s, u"morning."_s} << QByteArray();
        QTest::newRow("standard input") << QStringList{u"speak"_s} << QByteArray("Good morning.\n");
        QTest::newRow("a fixed voice") << QStringList{u"speak"_s, u"--voice"_s, u"de"_s, u"Good morning."_s}
                                       << QByteArray();
    }

    void speakReadsTextFilesAndStandardInput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, input);
        // Not a terminal: each word on a line of its own as it is heard.
        const Run run = parlon(args, input);
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QCOMPARE(run.out, u"Good\nmorning\n"_s);
    }

    void speakWithoutTextIsAUsageError()
    {
        const Run run = parlon({u"speak"_s}, "  \n");
        QCOMPARE(run.status, 2);
        QVERIFY(run.out.isEmpty());
    }

    void ctrlCStopsTheVoiceCleanly()
    {
        QProcess process;
        process.setProcessEnvironment(environment());
        process.start(qEnvironmentVariable("PARLON_BIN") + u"/parlon"_s,
                      {u"speak"_s, u"This text would take a long while to be read aloud from its first word "
                                   "to its very last word, much longer than the test waits."_s});
        QVERIFY(process.waitForStarted());
        QTRY_VERIFY_WITH_TIMEOUT(process.bytesAvailable() > 0 || process.state() != QProcess::Running, 10000);
        ::kill(pid_t(process.processId()), SIGINT);
        QVERIFY(process.waitForFinished(10000));
        QCOMPARE(process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(process.exitCode(), 130);
        QVERIFY(!process.readAllStandardOutput().contains("last"));
    }

    void ttsPlaysOrSavesTheServicesSpeech()
    {
        LocalService service({u"--engine"_s, u"echo"_s});
        QVERIFY2(service.isRunning(), qPrintable(service.errorString()));
        const QString file = m_home.filePath(u"hello.mp3"_s);
        Run run = parlon({u"tts"_s, u"--to"_s, u"en"_s, u"-o"_s, file, u"Hello there."_s}, {}, service.address());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QFile mp3(file);
        QVERIFY(mp3.open(QIODevice::ReadOnly));
        const QByteArray head = mp3.read(3);
        QVERIFY(head.startsWith("ID3") || (uchar(head.at(0)) == 0xFF && (uchar(head.at(1)) & 0xE0) == 0xE0));

        run = parlon({u"tts"_s, u"--to"_s, u"sv"_s}, "Hej.", service.address());
        QVERIFY2(run.status == 0, qPrintable(run.err));
        QTRY_VERIFY(service.requests().size() == 2);
        QVERIFY(service.requests().constLast().startsWith(u"GET /translate_tts?tl=sv&q=Hej"_s));

        run = parlon({u"tts"_s, u"Hello"_s}, {}, service.address());
        QCOMPARE(run.status, 2); // --to is needed
    }
};

QTEST_MAIN(SpeechCliTest)
#include "tst_speech_cli.moc"
