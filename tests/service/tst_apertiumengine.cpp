// SPDX-License-Identifier: MIT
// The pipeline management of the translation engine, driven with stand-in pipelines made of
// standard tools: units that travel on their own, chains, restarts after a crash, time-outs
// of a stuck pipeline and answers that come back for the wrong unit.

#include "engines/apertiumengine.h"
#include "engines/apertiumstream.h"

#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace ParlonService;

class TestApertiumEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void unitsTravelAlone();
    void chainedPairs();
    void restartAfterExit();
    void stuckPipelineTimesOut();
    void answerForTheWrongUnit();
    void unsupportedPair();
    void concurrentJobs();
    void warmStart();
    void repeatedRows_data();
    void repeatedRows();
    void lineEdgesFollowTheSource_data();
    void lineEdgesFollowTheSource();
    void engineSpacesAfterLineBreaksDropped();
    void wordBoundBlankStagesLeftOut_data();
    void wordBoundBlankStagesLeftOut();
    void pipelineRunsWithoutWordBoundBlankStages();

private:
    struct Outcome
    {
        TranslationJob::Error error = TranslationJob::NoError;
        QStringList results;
        bool finished = false;
    };
    Outcome run(ApertiumEngine &engine, const QString &from, const QString &to, const QStringList &units,
                int timeoutMs = 10000);
    ApertiumEngine::Options options(int stallTimeoutMs = 5000) const;

    QTemporaryDir m_modes;
};

void TestApertiumEngine::initTestCase()
{
    QVERIFY(m_modes.isValid());
    // The engine runs each mode through the tool that makes every stage flush at NUL (it adds
    // -z to each command), so the stand-ins are commands that understand -z.
    const std::pair<const char *, const char *> modes[] = {
        {"eng-fra", "sed -u s/a/A/g"},         // English to "French": a becomes A
        {"fra-deu", "sed -u s/b/B/g"},         // "French" to "German": b becomes B
        {"eng-nld", "head -n 1"},              // answers one unit, then exits
        {"eng-ita", "sed -u -n s/x/y/"},       // reads and never answers
        {"eng-dan", "sed -u s/#/#9/"},         // answers under another unit's number
        {"eng-swe", "sed -u -e \"1e sleep 0.5\" -e s/a/A/g"}, // reads its data for a while first
        {"eng-por", "sed -u \"s/\\n/\\n /g\""}, // a space after every line break, as real engines put one after a sentence's end
        {"eng-fin", "sed -u s/a/A/g | apertium-wblank-attach | apertium-wblank-detach"}, // stages left out when run
    };
    // "Polish": a becomes A, and every unit the pipeline reads is written down.
    QFile logged(m_modes.filePath(u"eng-pol.mode"_s));
    QVERIFY(logged.open(QIODevice::WriteOnly));
    logged.write("sed -u -e \"w " + m_modes.filePath(u"read.log"_s).toUtf8() + "\" -e s/a/A/g\n");
    for (const auto &[name, command] : modes) {
        QFile file(m_modes.filePath(QString::fromLatin1(name) + u".mode"_s));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(command) + '\n');
    }
}

ApertiumEngine::Options TestApertiumEngine::options(int stallTimeoutMs) const
{
    ApertiumEngine::Options options;
    options.modesDirectory = m_modes.path();
    options.pipelinesPerPair = 2;
    options.stallTimeoutMs = stallTimeoutMs;
    return options;
}

TestApertiumEngine::Outcome TestApertiumEngine::run(ApertiumEngine &engine, const QString &from, const QString &to,
                                                     const QStringList &units, int timeoutMs)
{
    Outcome outcome;
    TranslationJob *job = engine.translate(from, to, units);
    QObject::connect(job, &TranslationJob::finished, job, [&outcome](TranslationJob *finished) {
        outcome.error = finished->error();
        outcome.results = finished->results();
        outcome.finished = true;
    });
    [[maybe_unused]] const bool finished = QTest::qWaitFor([&outcome] { return outcome.finished; }, timeoutMs);
    return outcome;
}

void TestApertiumEngine::unitsTravelAlone()
{
    ApertiumEngine engine(options());
    QVERIFY(engine.supports(u"en"_s, u"fr"_s));
    const Outcome outcome = run(engine, u"en"_s, u"fr"_s,
                                {u"banana"_s, u"  apple pie "_s, QString(), u"   "_s, u"a [b] \\c/ @d"_s, u"a\nb  c"_s});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, TranslationJob::NoError);
    QCOMPARE(outcome.results,
             (QStringList{u"bAnAnA"_s, u"  Apple pie "_s, QString(), u"   "_s, u"A [b] \\c/ @d"_s, u"A\nb  c"_s}));
}

void TestApertiumEngine::chainedPairs()
{
    ApertiumEngine engine(options());
    QCOMPARE(engine.graph().route(u"en"_s, u"de"_s), QStringList({u"eng-fra"_s, u"fra-deu"_s}));
    const Outcome outcome = run(engine, u"en"_s, u"de"_s, {u"banana boat"_s, u"cab"_s});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, TranslationJob::NoError);
    QCOMPARE(outcome.results, (QStringList{u"BAnAnA BoAt"_s, u"cAB"_s}));
}

void TestApertiumEngine::restartAfterExit()
{
    ApertiumEngine engine(options());
    // Each pipeline dies after one answer; every job still gets its answer from a new one.
    for (const QString &text : {u"first"_s, u"second"_s, u"third"_s}) {
        const Outcome outcome = run(engine, u"en"_s, u"nl"_s, {text});
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error, TranslationJob::NoError);
        QCOMPARE(outcome.results, QStringList{text});
    }
}

void TestApertiumEngine::stuckPipelineTimesOut()
{
    ApertiumEngine engine(options(300));
    const Outcome outcome = run(engine, u"en"_s, u"it"_s, {u"hello"_s}, 10000);
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, TranslationJob::TimedOutError);
    QVERIFY(outcome.results.isEmpty());
}

void TestApertiumEngine::answerForTheWrongUnit()
{
    ApertiumEngine engine(options());
    const Outcome outcome = run(engine, u"en"_s, u"da"_s, {u"hello"_s});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, TranslationJob::EngineFailedError);
}

void TestApertiumEngine::unsupportedPair()
{
    ApertiumEngine engine(options());
    QVERIFY(!engine.supports(u"de"_s, u"en"_s));
    const Outcome outcome = run(engine, u"de"_s, u"en"_s, {u"hallo"_s});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, TranslationJob::UnsupportedPairError);
}

void TestApertiumEngine::concurrentJobs()
{
    ApertiumEngine engine(options());
    // Many jobs at once share the pair's pipelines; every unit comes back to its own job.
    constexpr int jobs = 40;
    QList<QStringList> results(jobs);
    int finished = 0;
    for (int i = 0; i < jobs; ++i) {
        const QStringList units{u"a%1"_s.arg(i), u"b%1 a"_s.arg(i)};
        TranslationJob *job = engine.translate(u"en"_s, u"fr"_s, units);
        connect(job, &TranslationJob::finished, this, [&results, &finished, i](TranslationJob *done) {
            results[i] = done->results();
            ++finished;
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(finished, jobs, 20000);
    for (int i = 0; i < jobs; ++i)
        QCOMPARE(results.at(i), (QStringList{u"A%1"_s.arg(i), u"b%1 A"_s.arg(i)}));
}

void TestApertiumEngine::warmStart()
{
    ApertiumEngine engine(options());
    QSignalSpy warmed(&engine, &TranslationEngine::warmed);

    // Pipelines start one after the other, and a request made while the first one still reads
    // its data waits for it instead of starting a cold one beside it.
    QVERIFY(engine.warm(u"en"_s, u"sv"_s));
    TranslationJob *job = engine.translate(u"en"_s, u"sv"_s, {u"a cat"_s});
    QCOMPARE(engine.runningWorkers(), (QList<std::pair<QString, int>>{{u"eng-swe"_s, 1}}));
    QSignalSpy answered(job, &TranslationJob::finished);
    QVERIFY(answered.wait(10000));
    QCOMPARE(job->error(), TranslationJob::NoError);
    QCOMPARE(job->results(), QStringList{u"A cAt"_s});

    QTRY_COMPARE_WITH_TIMEOUT(warmed.size(), 1, 10000);
    QCOMPARE(warmed.first(), (QVariantList{u"en"_s, u"sv"_s}));
    QCOMPARE(engine.runningWorkers(), (QList<std::pair<QString, int>>{{u"eng-swe"_s, 2}}));
    // Warm again: ready at once, nothing more started.
    QVERIFY(engine.warm(u"en"_s, u"sv"_s));
    QTRY_COMPARE(warmed.size(), 2);
    QCOMPARE(engine.runningWorkers(), (QList<std::pair<QString, int>>{{u"eng-swe"_s, 2}}));

    // Pipelines that die during their warm sentences end the warm start all the same, and the
    // pair still translates afterwards.
    QVERIFY(engine.warm(u"en"_s, u"nl"_s));
    QTRY_COMPARE_WITH_TIMEOUT(warmed.size(), 3, 10000);
    QCOMPARE(warmed.last(), (QVariantList{u"en"_s, u"nl"_s}));
    const Outcome outcome = run(engine, u"en"_s, u"nl"_s, {u"after"_s});
    QCOMPARE(outcome.error, TranslationJob::NoError);
    QCOMPARE(outcome.results, QStringList{u"after"_s});

    QVERIFY(!engine.warm(u"de"_s, u"en"_s));
}

void TestApertiumEngine::repeatedRows_data()
{
    QTest::addColumn<qint64>("memoryChars");
    QTest::addColumn<QList<QStringList>>("jobs"); // one after the other
    QTest::addColumn<QStringList>("read");        // the units the pipeline was given, in order
    QTest::addColumn<QList<quint64>>("counted");  // translated, from memory, shared

    const qint64 plenty = 1 << 20;
    QTest::newRow("repeats within a job wait for one answer")
            << plenty << QList<QStringList>{{u"a cat"_s, u"a dog"_s, u"a cat"_s, u" a cat"_s}}
            << QStringList{u"a cat"_s, u"a dog"_s} << QList<quint64>{2, 0, 2};
    QTest::newRow("repeats in later jobs come from memory")
            << plenty << QList<QStringList>{{u"a cat"_s}, {u"a dog"_s, u"a cat"_s}, {u"a dog\n"_s}}
            << QStringList{u"a cat"_s, u"a dog"_s} << QList<quint64>{2, 2, 0};
    QTest::newRow("without memory every unit is read")
            << qint64(0) << QList<QStringList>{{u"a cat"_s, u"a cat"_s}, {u"a cat"_s}}
            << QStringList{u"a cat"_s, u"a cat"_s, u"a cat"_s} << QList<quint64>{3, 0, 0};
    // Room for one text and its translation: the older one is forgotten for the newer.
    QTest::newRow("the oldest is forgotten first")
            << qint64(10) << QList<QStringList>{{u"a cat"_s}, {u"a dog"_s}, {u"a dog"_s}, {u"a cat"_s}}
            << QStringList{u"a cat"_s, u"a dog"_s, u"a cat"_s} << QList<quint64>{3, 1, 0};
    QTest::newRow("a case differs")
            << plenty << QList<QStringList>{{u"a cat"_s}, {u"A cat"_s}}
            << QStringList{u"a cat"_s, u"A cat"_s} << QList<quint64>{2, 0, 0};
}

void TestApertiumEngine::repeatedRows()
{
    QFETCH(qint64, memoryChars);
    QFETCH(QList<QStringList>, jobs);
    QFETCH(QStringList, read);
    QFETCH(QList<quint64>, counted);

    ApertiumEngine::Options settings = options();
    settings.pipelinesPerPair = 1; // one reader of the log
    settings.memoryChars = memoryChars;
    ApertiumEngine engine(settings);
    for (const QStringList &units : std::as_const(jobs)) {
        const Outcome outcome = run(engine, u"en"_s, u"pl"_s, units);
        QVERIFY(outcome.finished);
        QCOMPARE(outcome.error, TranslationJob::NoError);
        QStringList expected = units;
        for (QString &unit : expected)
            unit.replace(u'a', u'A');
        QCOMPARE(outcome.results, expected);
    }

    QFile log(m_modes.filePath(u"read.log"_s));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QStringList units;
    for (const QByteArray &record : log.readAll().split('\0')) {
        if (record.isEmpty())
            continue;
        // "[#id]text.[]" as the pipeline read it
        units.append(QString::fromUtf8(record.mid(record.indexOf(']') + 1).chopped(3)));
    }
    QCOMPARE(units, read);
    const TranslationCounters counters = engine.counters();
    QCOMPARE((QList<quint64>{counters.translated, counters.fromMemory, counters.shared}), counted);
}


void TestApertiumEngine::lineEdgesFollowTheSource_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translated");
    QTest::addColumn<QString>("expected");

    QTest::newRow("one line keeps the engine's text") << u"Hello"_s << u" Hola "_s << u" Hola "_s;
    QTest::newRow("space after a sentence's end") << u"It rains.\nWe stay."_s << u"Llueve.\n Nos quedamos."_s
                                                  << u"Llueve.\nNos quedamos."_s;
    QTest::newRow("indents and tabs are the source's") << u"a:\n    b\n\tc "_s << u"x:\n y\n z"_s
                                                       << u"x:\n    y\n\tz "_s;
    QTest::newRow("blank lines stay blank") << u"a.\n\n  \nb."_s << u"x.\n \n \n y."_s << u"x.\n\n  \ny."_s;
    QTest::newRow("carriage returns stay") << u"a.\r\nb.\r\n"_s << u"x.\r\n y.\r\n"_s << u"x.\r\ny.\r\n"_s;
    QTest::newRow("other line counts are left alone") << u"a.\nb."_s << u"x. y."_s << u"x. y."_s;
    QTest::newRow("a line the engine emptied") << u"a.\nb."_s << u"x.\n "_s << u"x.\n "_s;
}

void TestApertiumEngine::lineEdgesFollowTheSource()
{
    QFETCH(QString, source);
    QFETCH(QString, translated);
    QFETCH(QString, expected);
    QCOMPARE(UnitText::withLineEdgesOf(source, translated), expected);
}

// The whole path: a unit with line breaks comes back with its lines laid out as they were sent.
void TestApertiumEngine::engineSpacesAfterLineBreaksDropped()
{
    ApertiumEngine engine(options());
    const Outcome outcome = run(engine, u"en"_s, u"pt"_s, {u" 1\nThe end.\n\tNext.\n"_s, u"one\ntwo"_s});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, TranslationJob::NoError);
    QCOMPARE(outcome.results, (QStringList{u" 1\nThe end.\n\tNext.\n"_s, u"one\ntwo"_s}));
}

void TestApertiumEngine::wordBoundBlankStagesLeftOut_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("expected");

    QTest::newRow("both stages") << u"lt-proc -z 'a.bin' | apertium-wblank-attach | apertium-tagger -z -g $2 'b.prob' "
                                    "| apertium-wblank-detach -z | lt-proc -z $1 'c.bin'"_s
                                 << u"lt-proc -z 'a.bin' | apertium-tagger -z -g $2 'b.prob' | lt-proc -z $1 'c.bin'"_s;
    QTest::newRow("none: unchanged") << u"sed -z s/a/A/ |sed -z 's/b|c/B/'"_s << u"sed -z s/a/A/ |sed -z 's/b|c/B/'"_s;
    QTest::newRow("quoted bars and names are arguments")
            << u"tr \"|\" x | apertium-wblank-attach | grep 'apertium-wblank-detach | y' | a\\|b"_s
            << u"tr \"|\" x | grep 'apertium-wblank-detach | y' | a\\|b"_s;
}

void TestApertiumEngine::wordBoundBlankStagesLeftOut()
{
    QFETCH(QString, script);
    QFETCH(QString, expected);
    QCOMPARE(ApertiumStream::withoutWordBoundBlankStages(script), expected);
}

// The pipeline as run has no such stages: here they are programs that fail at once.
void TestApertiumEngine::pipelineRunsWithoutWordBoundBlankStages()
{
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    for (const char *name : {"apertium-wblank-attach", "apertium-wblank-detach"}) {
        QFile tool(tools.filePath(QString::fromLatin1(name)));
        QVERIFY(tool.open(QIODevice::WriteOnly));
        tool.write("#!/bin/sh\nexit 3\n");
        tool.close();
        QVERIFY(tool.setPermissions(tool.permissions() | QFileDevice::ExeOwner));
    }
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", tools.path().toLocal8Bit() + ':' + path);
    const auto restorePath = qScopeGuard([&path] { qputenv("PATH", path); });

    ApertiumEngine engine(options());
    const Outcome outcome = run(engine, u"en"_s, u"fi"_s, {u"banana"_s});
    QVERIFY(outcome.finished);
    QCOMPARE(outcome.error, TranslationJob::NoError);
    QCOMPARE(outcome.results, QStringList{u"bAnAnA"_s});
}

QTEST_GUILESS_MAIN(TestApertiumEngine)
#include "tst_apertiumengine.moc"
