// SPDX-License-Identifier: MIT
// Translation jobs through the real plugin and the real local service: events, results,
// messages, cancels, service errors and failures of the transport, in both transports.

#include "component_fixture.h"
#include "translation_events.h"
#include "component_library.h"
#include "event_relay.h"
#include "local_service.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The two ways a job sends its requests, as the rows of a test's table: through the download
// list (asynchronous) and one after the other (synchronous).
void bothTransports()
{
    QTest::addColumn<bool>("asynchronous");
    QTest::newRow("download list") << true;
    QTest::newRow("synchronous") << false;
}

constexpr int JobTimeoutMs = 20000;

struct Progress
{
    int percent = 0;
    QString info;
    bool operator==(const Progress &other) const = default;
};

QList<Progress> progressOf(const ComponentFixture &component)
{
    QList<Progress> list;
    for (const ComponentFixture::Event &event : component.eventsNamed("WhileTranslating"))
        list.append({event.args.value(0).toInt(), event.args.value(1).toString()});
    return list;
}

QString processing(int request, int requests, qsizetype addressLength)
{
    return u"Processing translated demand %1 of %2 (URI length=%3)"_s.arg(request).arg(requests).arg(addressLength);
}

// The address of the translate request of a job with these codes, up to the text.
QString translateBase(const LocalService &service, const QString &from, const QString &to)
{
    return service.address() + u"/ajax/services/language/translate?v=1.0&langpair="_s + from + u"%7C"_s + to
            + u"&q="_s;
}

} // namespace

class TextTranslationJobTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_configuration;
    std::unique_ptr<LocalService> m_echo;

    // A component whose services are those of service, with the terms accepted.
    std::unique_ptr<ComponentFixture> component(const LocalService &service, bool acceptTerms = true)
    {
        service.exportAddress();
        auto fixture = std::make_unique<ComponentFixture>();
        if (!fixture->isValid())
            return fixture;
        if (acceptTerms)
            fixture->setProperty("HaveAcceptGoogleTerms", true);
        fixture->clearRecords();
        return fixture;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // A read that receives nothing for a second and a half counts as a lost connection, and
        // the connection test then asked for gives up after one second.
        qputenv("XDG_CONFIG_HOME", m_configuration.path().toLocal8Bit());
        QSettings settings(m_configuration.path() + u"/Parlon/parlon.conf"_s, QSettings::IniFormat);
        settings.setValue(u"network/idleTimeoutMs"_s, 1500);
        settings.setValue(u"network/connectTimeoutMs"_s, 1000);
        settings.sync();

        m_echo = std::make_unique<LocalService>(QStringList{u"--engine"_s, u"echo"_s});
        QVERIFY2(m_echo->isRunning(), qPrintable(m_echo->errorString()));
    }

    void hello_data()
    {
        bothTransports();
    }

    void hello()
    {
        QFETCH(bool, asynchronous);
        const auto kiv = component(*m_echo);
        QVERIFY2(kiv->isValid(), qPrintable(kiv->errorString()));
        kiv->setProperty("TranslateModeAsync", asynchronous);

        QCOMPARE(kiv->call("Translate", {u"Hello"_s, u"es"_s, u"en"_s}).toString(), u"HELLO"_s);

        const qsizetype length = translateBase(*m_echo, u"en"_s, u"es"_s).size() + u"Hello+"_s.size();
        const QString sending = u"Sending 1 translation requests, 1 words to translate (1 of 1 rows will be translated)"_s;
        const QList<Progress> expected = asynchronous
                ? QList<Progress>{{0, u"Wait... Preparing translation"_s}, {33, sending}, {67, processing(1, 1, length)}}
                : QList<Progress>{{0, u"Wait... Preparing translation"_s}, {100, processing(1, 1, length)}};
        QCOMPARE(progressOf(*kiv), expected);

        const QString summary = u"Done! Total 1 rows, 1 of 1 rows sent where translated (1 words, 5 characters)."_s;
        const Done done = lastDone(*kiv);
        QCOMPARE(done.percent, 100);
        QCOMPARE(done.info, summary);
        QVERIFY(done.noError);
        QCOMPARE(done.args.value(3).toInt(), 5);              // characters done
        QCOMPARE(done.args.value(4).toInt(), 1);              // words
        QCOMPARE(done.args.value(5).toInt(), int(2 * length)); // bytes sent
        QVERIFY(done.args.value(6).toInt() > 0);              // bytes received
        QCOMPARE(done.args.value(9).toString(), u"English"_s);

        QCOMPARE(kiv->boxes.size(), 1);
        QCOMPARE(kiv->boxes.first().style, 64 + 4096);
        QCOMPARE(kiv->boxes.first().text, summary);
        QVERIFY(!kiv->call("IsTranslating").toBool());
    }

    void rowsAndRequestAddress()
    {
        const auto kiv = component(*m_echo);
        QCOMPARE(kiv->call("Translate", {u"Hello world\r\nGood day"_s, u"sv"_s, u"en"_s}).toString(),
                 u"HELLO WORLD\r\nGOOD DAY"_s);
        const QString address = translateBase(*m_echo, u"en"_s, u"sv"_s) + u"Hello+world+%7CGood+day+"_s;
        const QList<Progress> progress = progressOf(*kiv);
        QCOMPARE(progress.value(1).info,
                 u"Sending 1 translation requests, 4 words to translate (2 of 2 rows will be translated)"_s);
        QCOMPARE(progress.value(2).info, processing(1, 1, address.size()));
        const QList<ComponentFixture::Event> events = kiv->eventsNamed("WhileTranslating");
        QCOMPARE(events.value(2).args.value(3).toInt(), 18); // characters of the job
        QCOMPARE(lastDone(*kiv).args.value(5).toInt(), int(2 * address.size()));
    }

    void subtitlesAndBlankRows_data()
    {
        QTest::addColumn<bool>("asynchronous");
        QTest::addColumn<bool>("pageMode");
        QTest::newRow("download list") << true << false;
        QTest::newRow("synchronous") << false << false;
        QTest::newRow("page mode") << true << true;
        QTest::newRow("page mode, synchronous") << false << true;
    }

    void subtitlesAndBlankRows()
    {
        QFETCH(bool, asynchronous);
        QFETCH(bool, pageMode);
        const auto kiv = component(*m_echo, !pageMode);
        kiv->setProperty("TranslateModeAsync", asynchronous);
        kiv->setProperty("TranslateModeGT", pageMode);
        kiv->setProperty("MaxURI", 100); // several requests
        const QString text = u"1\r\n00:00:01,000 --> 00:00:04,000\r\nGood morning, how are you?\r\n\r\n"
                             "2\r\n00:00:05,000 --> 00:00:07,500\r\n  Fine, thanks.\r\n   \r\nThe end"_s;
        const QString translated = u"1\r\n00:00:01,000 --> 00:00:04,000\r\nGOOD MORNING, HOW ARE YOU?\r\n \r\n"
                                   "2\r\n00:00:05,000 --> 00:00:07,500\r\n  FINE, THANKS.\r\n   \r\nTHE END"_s;
        QCOMPARE(kiv->call("Translate", {text, u"es"_s, u"en"_s}).toString(), translated);
        const Done done = lastDone(*kiv);
        QVERIFY2(done.noError, qPrintable(done.info));
        QVERIFY2(done.info.startsWith(u"Done! Total 9 rows, 3 of 3 rows sent where translated"_s),
                 qPrintable(done.info));
        // Several requests: the first report after preparing names them (the synchronous
        // transport reports each answer instead).
        const QString first = progressOf(*kiv).value(1).info;
        QVERIFY2(first.startsWith(asynchronous ? u"Sending "_s : u"Processing translated demand 1 of "_s), qPrintable(first));
        QVERIFY2(!first.startsWith(u"Sending 1 "_s) && !first.contains(u" 1 of 1 "_s), qPrintable(first));
        if (pageMode) { // no consent is asked in page mode
            for (const ComponentFixture::MessageBox &box : kiv->boxes)
                QVERIFY(!box.text.contains(u"Terms of Use"_s));
        }
    }

    void textsComeBackWhole_data()
    {
        QTest::addColumn<bool>("asynchronous");
        QTest::addColumn<bool>("pageMode");
        QTest::addColumn<QString>("text");
        const QString bars = u"Use cats | dogs here.\r\nThe house is red.\r\nThe car is blue."_s;
        const QString manualPage = u"NAME\r\n       grep - print lines that match patterns\r\n\r\nSYNOPSIS\r\n"
                                   "       grep [-e|-w|-r] PATTERN [FILE...]\r\n\r\nDESCRIPTION\r\n"
                                   "       grep  searches  for  PATTERNS  in  each  FILE.\r\n"
                                   "           A FILE of \"-\" stands for standard input.  "_s;
        QTest::newRow("text's own marker, download list") << true << false << bars;
        QTest::newRow("text's own marker, synchronous") << false << false << bars;
        QTest::newRow("text's own marker, page mode") << true << true << bars;
        QTest::newRow("indented manual page, download list") << true << false << manualPage;
        QTest::newRow("indented manual page, synchronous") << false << false << manualPage;
    }

    void textsComeBackWhole()
    {
        // The echoing service gives every row back in capitals: the result is the text in
        // capitals, every row in its place with its own "|" and its own indentation.
        QFETCH(bool, asynchronous);
        QFETCH(bool, pageMode);
        QFETCH(QString, text);
        const auto kiv = component(*m_echo, !pageMode);
        kiv->setProperty("TranslateModeAsync", asynchronous);
        kiv->setProperty("TranslateModeGT", pageMode);
        kiv->setProperty("MaxURI", 150); // several requests
        const QString expected = text.toUpper().replace(u"\r\n\r\n"_s, u"\r\n \r\n"_s); // an empty row becomes a space
        QCOMPARE(kiv->call("Translate", {text, u"es"_s, u"en"_s}).toString(), expected);
        const Done done = lastDone(*kiv);
        QVERIFY2(done.noError, qPrintable(done.info));
    }

    void elevenRequests()
    {
        // Pieces too long to share a request: 11 requests, S = 10 × 2.05 = 20.5, rounded to 20.
        const auto kiv = component(*m_echo);
        kiv->setProperty("MaxURI", 100);
        QStringList rows;
        for (int i = 0; i < 11; ++i)
            rows << u"abcdefghi%1"_s.arg(QChar(u'a' + i));
        const QString result = kiv->call("Translate", {rows.join(u"\r\n"_s), u"es"_s, u"en"_s}).toString();
        QCOMPARE(result, rows.join(u"\r\n"_s).toUpper());
        QList<int> percents;
        for (const Progress &progress : progressOf(*kiv))
            percents << progress.percent;
        QList<int> expected{0};
        for (int m = 1; m <= 20; ++m)
            expected << m * 5;
        expected << 105 << 100;
        QCOMPARE(percents, expected);
        QVERIFY(progressOf(*kiv).value(1).info.startsWith(u"Sending 11 translation requests"_s));
        QCOMPARE(lastDone(*kiv).percent, 100);
        QCOMPARE(kiv->call("DownloadMax").toInt(), 11);
        QVERIFY(!kiv->call("DownloadMode").toBool());
    }

    void largeJobThroughTheWindow()
    {
        // 150 requests through the download list: never more than 48 on their way at once, each
        // answer taken sends the next, and every row comes back in its place.
        const auto kiv = component(*m_echo);
        kiv->setProperty("MaxURI", 100);
        QStringList rows;
        for (int i = 0; i < 150; ++i)
            rows << u"abcdefghi%1"_s.arg(i, 3, 10, QChar(u'0'));
        // Every progress step after the first report is one request queued or one answer taken.
        int steps = 0;
        int mostOnTheirWay = 0;
        QObject relays;
        new EventRelay(kiv->component(), [&](const QByteArray &name, const QList<QByteArray> &, const QVariantList &) {
            if (name != "WhileTranslating")
                return;
            const int queued = kiv->property("DowloadCountAll").toInt();
            if (queued == 0)
                return;
            ++steps;
            const int taken = steps - queued;
            mostOnTheirWay = qMax(mostOnTheirWay, queued - taken);
        }, &relays);
        const QString result = kiv->call("Translate", {rows.join(u"\r\n"_s), u"es"_s, u"en"_s}).toString();
        QCOMPARE(result, rows.join(u"\r\n"_s).toUpper());
        QCOMPARE(kiv->property("DowloadCountAll").toInt(), 150);
        QVERIFY(steps >= 300);
        QCOMPARE(mostOnTheirWay, 48);
    }

    void nothingToSend_data()
    {
        bothTransports();
    }

    void nothingToSend()
    {
        // Rows that all stay behind: nothing is sent and the text comes back, blank rows as a space.
        QFETCH(bool, asynchronous);
        const auto kiv = component(*m_echo);
        kiv->setProperty("TranslateModeAsync", asynchronous);
        const QString text = u"1\r\n00:00:01,000 --> 00:00:04,000\r\n\r\n2"_s;
        QCOMPARE(kiv->call("Translate", {text, u"es"_s, u"en"_s}).toString(),
                 u"1\r\n00:00:01,000 --> 00:00:04,000\r\n \r\n2"_s);
        const Done done = lastDone(*kiv);
        QVERIFY(done.noError);
        QCOMPARE(done.percent, 100);
        QCOMPARE(done.info, u"Done! Total 4 rows, 0 of 0 rows sent where translated (0 words, 0 characters)."_s);
        QCOMPARE(progressOf(*kiv).size(), 1); // only "Wait... Preparing translation"
        QCOMPARE(kiv->call("DownloadMax").toInt(), 1);
    }

    void emptyText()
    {
        const auto kiv = component(*m_echo);
        QCOMPARE(kiv->call("Translate", {QString(), u"es"_s, u"en"_s}).toString(), QString());
        const Done done = lastDone(*kiv);
        QCOMPARE(done.percent, 0);
        QCOMPARE(done.info, u"No text to translate!"_s);
        QVERIFY(!done.noError);
        QCOMPARE(kiv->boxes.size(), 1);
        QCOMPARE(kiv->boxes.first().style, 48 + 4096);
        QCOMPARE(kiv->boxes.first().text, u"No text to translate!"_s);
        QVERIFY(progressOf(*kiv).isEmpty());
    }

    void sameLanguage_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("answered No") << false;
        QTest::newRow("silent") << true;
    }

    void sameLanguage()
    {
        QFETCH(bool, silent);
        const auto kiv = component(*m_echo);
        kiv->setProperty("SilentMode", silent);
        kiv->setAnswers({7});
        QCOMPARE(kiv->call("Translate", {u"Hej"_s, u"sv"_s, u"sv"_s}).toString(), u"Hej"_s);
        const QString question = u"The language you are translating from, it is the same as you would like to "
                                 "translate to 'Swedish'."_s;
        const Done done = lastDone(*kiv);
        if (silent) {
            QVERIFY(kiv->boxes.isEmpty());
            QVERIFY(!done.noError);
            QCOMPARE(done.info, question);
        } else {
            QCOMPARE(kiv->boxes.size(), 2);
            QCOMPARE(kiv->boxes.at(0).style, 308 + 4096);
            QCOMPARE(kiv->boxes.at(0).text, question + u"\n\nDo you want to continue?"_s);
            QVERIFY(done.noError);
            QCOMPARE(done.info, u"Done!"_s);
            QCOMPARE(kiv->boxes.at(1).text, u"Done!"_s);
        }
    }

    void consentRefused()
    {
        ComponentLibrary library(u"Parlon.Kiv"_s);
        QStringList opened;
        EventRelay shell(library.platform(), [&](const QByteArray &name, const QList<QByteArray> &,
                                                 const QVariantList &args) {
            if (name == "shellOpened")
                opened << args.value(0).toString();
        });
        const auto kiv = component(*m_echo, false);
        kiv->setAnswers({7});
        QCOMPARE(kiv->call("Translate", {u"Hello"_s, u"es"_s, u"en"_s}).toString(), QString());
        QCOMPARE(opened, QStringList{m_echo->address() + u"/terms"_s});
        QCOMPARE(kiv->boxes.size(), 1);
        QCOMPARE(kiv->boxes.first().style, 292 + 4096);
        QCOMPARE(kiv->boxes.first().text,
                 u"You must read and accept Google AJAX API Terms of Use before you can start translating with "
                 "ActiveX - Parlon!\n\nHave you read and accept Google AJAX API Terms of Use?"_s);
        const Done done = lastDone(*kiv);
        QCOMPARE(done.percent, 0);
        QCOMPARE(done.info, u"You must read and accept Google AJAX API Terms of Use!"_s);
        QVERIFY(!done.noError);
        QVERIFY(progressOf(*kiv).isEmpty());
        QVERIFY(!kiv->call("HaveAcceptGoogleTerms").toBool());

        // Yes records the consent, even in silent mode, and the job goes on.
        kiv->clearRecords();
        kiv->setProperty("SilentMode", true);
        kiv->setAnswers({6});
        QCOMPARE(kiv->call("Translate", {u"Hello"_s, u"es"_s, u"en"_s}).toString(), u"HELLO"_s);
        QCOMPARE(kiv->boxes.size(), 1);
        QVERIFY(kiv->call("HaveAcceptGoogleTerms").toBool());
    }

    void cancel_data()
    {
        QTest::addColumn<bool>("quietly");
        QTest::addColumn<QList<int>>("answers");
        QTest::addColumn<bool>("interrupted");
        QTest::newRow("quietly") << true << QList<int>{} << true;
        QTest::newRow("asked, Yes") << false << QList<int>{6} << true;
        QTest::newRow("asked, No") << false << QList<int>{7} << false;
    }

    void cancel()
    {
        QFETCH(bool, quietly);
        QFETCH(QList<int>, answers);
        QFETCH(bool, interrupted);
        const auto kiv = component(*m_echo);
        kiv->setProperty("MaxURI", 100);
        kiv->setAnswers(answers);
        bool translatingAfterCancel = true;
        bool cancelled = false;
        QString secondResult = u"not called"_s;
        QWidget *widget = kiv->component();
        EventRelay relay(widget, [&](const QByteArray &name, const QList<QByteArray> &, const QVariantList &args) {
            if (name != "WhileTranslating" || cancelled || args.value(0).toInt() == 0)
                return;
            cancelled = true;
            // A second job asked for meanwhile does not start.
            QVariantList second{u"Other"_s, u"es"_s, u"en"_s};
            secondResult = LateBinding::call(widget, "Translate", second).value.toString();
            QVariantList cancelArgs{quietly};
            LateBinding::call(widget, "TranslateCancel", cancelArgs);
            translatingAfterCancel = widget->property("IsTranslating").toBool();
        });
        const QString text = u"first row here\r\nsecond row here\r\nthird row here"_s;
        const QString result = kiv->call("Translate", {text, u"es"_s, u"en"_s}).toString();
        QVERIFY(cancelled);
        QCOMPARE(secondResult, QString());
        QVERIFY(!translatingAfterCancel);

        const Done done = lastDone(*kiv);
        const QList<ComponentFixture::MessageBox> questions = [&] {
            QList<ComponentFixture::MessageBox> list;
            for (const ComponentFixture::MessageBox &box : kiv->boxes) {
                if (box.text == u"Are you sure that you want to cancel the translation job?")
                    list << box;
            }
            return list;
        }();
        QCOMPARE(questions.size(), quietly ? 0 : 1);
        if (!quietly)
            QCOMPARE(questions.first().style, 276 + 4096);
        if (interrupted) {
            QCOMPARE(result, QString());
            QVERIFY(!done.noError);
            QCOMPARE(done.info, u"Interrupted by you!"_s);
            QCOMPARE(kiv->boxes.last().style, 16 + 4096);
            QVERIFY(kiv->boxes.last().text.startsWith(u"Interrupted by you! Sending 3 translation requests"_s));
        } else {
            QCOMPARE(result, text.toUpper());
            QVERIFY(done.noError);
        }
    }

    void invalidLanguagePair()
    {
        LocalService apertium;
        QVERIFY2(apertium.isRunning(), qPrintable(apertium.errorString()));
        const auto kiv = component(apertium);
        QCOMPARE(kiv->call("Translate", {u"Hello"_s, u"ja"_s, u"en"_s}).toString(), QString());
        const QString message = u"Sorry, translation from 'English' to 'Japanese' are currently not supported."_s;
        QVERIFY(kiv->boxes.size() >= 2);
        QCOMPARE(kiv->boxes.first().style, 48 + 4096);
        QCOMPARE(kiv->boxes.first().text, message);
        const Done done = lastDone(*kiv);
        QVERIFY(!done.noError);
        QCOMPARE(done.info, message);
        // The job ends at the chunk that failed and reports what it put together.
        QCOMPARE(kiv->boxes.last().style, 16 + 4096);
        QVERIFY2(kiv->boxes.last().text.startsWith(message + u" Total 1 rows, 0 of 1 rows sent"_s),
                 qPrintable(kiv->boxes.last().text));
    }

    void abuseInSilentMode()
    {
        LocalService abusive({u"--engine"_s, u"echo"_s, u"--faults"_s, u"abuse"_s});
        QVERIFY2(abusive.isRunning(), qPrintable(abusive.errorString()));
        ComponentLibrary library(u"Parlon.Kiv"_s);
        QStringList opened;
        EventRelay shell(library.platform(), [&](const QByteArray &name, const QList<QByteArray> &,
                                                 const QVariantList &args) {
            if (name == "shellOpened")
                opened << args.value(0).toString();
        });
        const auto kiv = component(abusive);
        kiv->setProperty("SilentMode", true);
        QCOMPARE(kiv->call("Translate", {u"Hello"_s, u"es"_s, u"en"_s}).toString(), QString());
        QVERIFY(kiv->boxes.isEmpty());
        QCOMPARE(opened, QStringList{abusive.address() + u"/errors"_s});
        const Done done = lastDone(*kiv);
        QVERIFY(!done.noError);
        QCOMPARE(done.info, u"SUSPECTED TERMS OF SERVICE ABUSE!"_s);
    }

    void abuseAnsweredRetry()
    {
        // Retry sends the request again; Cancel then ends the job with the abuse text.
        LocalService abusive({u"--engine"_s, u"echo"_s, u"--faults"_s, u"abuse"_s});
        QVERIFY2(abusive.isRunning(), qPrintable(abusive.errorString()));
        const auto kiv = component(abusive);
        kiv->setAnswers({4, 2});
        QCOMPARE(kiv->call("Translate", {u"Hello"_s, u"es"_s, u"en"_s}).toString(), QString());
        QStringList asked;
        for (const ComponentFixture::MessageBox &box : std::as_const(kiv->boxes)) {
            if (box.style == 53 + 4096)
                asked << box.text;
        }
        QCOMPARE(asked, (QStringList{u"SUSPECTED TERMS OF SERVICE ABUSE!"_s, u"SUSPECTED TERMS OF SERVICE ABUSE!"_s}));
        QTRY_COMPARE(abusive.requests().filter(u"/ajax/services/language/translate?"_s).size(), 2);
        QVERIFY(!lastDone(*kiv).noError);
    }

    void lostRowMarker_data()
    {
        bothTransports();
    }

    void lostRowMarker()
    {
        QFETCH(bool, asynchronous);
        LocalService losing({u"--engine"_s, u"echo"_s, u"--faults"_s, u"lose-marker"_s});
        QVERIFY2(losing.isRunning(), qPrintable(losing.errorString()));
        const auto kiv = component(losing);
        kiv->setProperty("TranslateModeAsync", asynchronous);
        const QString result = kiv->call("Translate", {u"one\r\ntwo\r\n3\r\nthree"_s, u"es"_s, u"en"_s}).toString();
        // Two segments for three sent rows: the last sent row is left empty, the rows before it
        // keep what came back.
        const QStringList rows = result.split(u"\r\n"_s);
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.at(0), u"ONE"_s);
        QCOMPARE(rows.at(2), u"3"_s);
        QCOMPARE(rows.at(3), QString());
        const Done done = lastDone(*kiv);
        QVERIFY(!done.noError);
        QCOMPARE(done.info, u"Errors did occur during the translation"_s);
        QVERIFY2(kiv->boxes.last().text.startsWith(u"Errors did occur during the translation Total 4 rows, 2 of 3"_s),
                 qPrintable(kiv->boxes.last().text));
    }

    void failingService_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("asynchronous");
        QTest::newRow("stalled, download list") << u"stall"_s << true;
        QTest::newRow("stalled, synchronous") << u"stall"_s << false;
        QTest::newRow("dropped, download list") << u"drop"_s << true;
        QTest::newRow("dropped, synchronous") << u"drop"_s << false;
        QTest::newRow("server error, download list") << u"http500"_s << true;
        QTest::newRow("server error, synchronous") << u"http500"_s << false;
        QTest::newRow("service unavailable, download list") << u"http503"_s << true;
        QTest::newRow("service unavailable, synchronous") << u"http503"_s << false;
        QTest::newRow("empty answers, download list") << u"empty"_s << true;
        QTest::newRow("empty answers, synchronous") << u"empty"_s << false;
    }

    void failingService()
    {
        // The job ends with an error instead of waiting for the user's cancel, with one
        // message for one cause whichever transport carried it, and each failed reply is
        // handled once.
        QFETCH(QString, fault);
        QFETCH(bool, asynchronous);
        QTest::failOnWarning(QRegularExpression(u"must only be called once"_s));
        LocalService failing({u"--engine"_s, u"echo"_s, u"--faults"_s, fault});
        QVERIFY2(failing.isRunning(), qPrintable(failing.errorString()));
        const auto kiv = component(failing);
        kiv->setProperty("SilentMode", true);
        kiv->setProperty("TranslateModeAsync", asynchronous);
        // Whatever came back is returned: here, no row.
        QCOMPARE(kiv->call("Translate", {u"Hello\r\nworld"_s, u"es"_s, u"en"_s}).toString().trimmed(), QString());
        const Done done = lastDone(*kiv);
        QVERIFY(!done.noError);
        QCOMPARE(done.info, u"Nothing returned from translation."_s);
        QVERIFY(!kiv->call("IsTranslating").toBool());
    }

    void stalledServiceEndsALargeJob_data()
    {
        bothTransports();
    }

    void stalledServiceEndsALargeJob()
    {
        // A service that takes every request and never answers: the job ends soon after the
        // first request's idle time-out, however many requests it has, and says that nothing
        // came back (the service was reachable: no word of a lost connection).
        QFETCH(bool, asynchronous);
        LocalService stalled({u"--engine"_s, u"echo"_s, u"--faults"_s, u"stall"_s});
        QVERIFY2(stalled.isRunning(), qPrintable(stalled.errorString()));
        const auto kiv = component(stalled);
        kiv->setProperty("SilentMode", true);
        kiv->setProperty("TranslateModeAsync", asynchronous);
        kiv->setProperty("MaxURI", 200);
        QStringList rows;
        for (int i = 0; i < 600; ++i)
            rows.append(u"Row number %1 of a long text to translate"_s.arg(i));
        QElapsedTimer clock;
        clock.start();
        kiv->call("Translate", {rows.join(u"\r\n"_s), u"es"_s, u"en"_s});
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed < 1500 + 5000, qPrintable(u"the job took %1 ms"_s.arg(elapsed)));
        QCOMPARE(lastDone(*kiv).info, u"Nothing returned from translation."_s);
        QVERIFY(!kiv->call("IsTranslating").toBool());
    }

    void slowServiceAnswersEveryRequest()
    {
        // Every answer takes 0.6 s and the idle time-out is 1.5 s: a request of the download
        // list that waits for one of the host's connections behind several rounds of others is
        // still answered, because its time counts from when it is sent.
        LocalService slow({u"--engine"_s, u"echo"_s, u"--faults"_s, u"latency=600"_s});
        QVERIFY2(slow.isRunning(), qPrintable(slow.errorString()));
        const auto kiv = component(slow);
        kiv->setProperty("SilentMode", true);
        kiv->setProperty("MaxURI", 200);
        QStringList rows;
        for (int i = 0; i < 120; ++i)
            rows.append(u"Row number %1 of a slow text"_s.arg(i));
        const QString result = kiv->call("Translate", {rows.join(u"\r\n"_s), u"es"_s, u"en"_s}).toString();
        const Done done = lastDone(*kiv);
        QVERIFY2(done.noError, qPrintable(done.info));
        QVERIFY2(kiv->call("DownloadMax").toInt() > 18, qPrintable(u"only %1 requests"_s.arg(kiv->call("DownloadMax").toInt())));
        QCOMPARE(result, rows.join(u"\r\n"_s).toUpper());
    }

    void serviceUnreachable()
    {
        // The service and the provider's root are gone: the download list cancels the job
        // quietly and the job ends with the connection message, without its status line.
        std::unique_ptr<ComponentFixture> kiv;
        {
            LocalService gone({u"--engine"_s, u"echo"_s});
            QVERIFY2(gone.isRunning(), qPrintable(gone.errorString()));
            kiv = component(gone);
        }
        const QString message = u"You must be connected to the Internet when you work with 'ActiveX - Parlon'."_s;
        QCOMPARE(kiv->call("Translate", {u"Hello"_s, u"es"_s, u"en"_s}).toString(), QString());
        const Done done = lastDone(*kiv);
        QVERIFY(!done.noError);
        QCOMPARE(done.info, message);
        QVERIFY(!kiv->boxes.isEmpty());
        QCOMPARE(kiv->boxes.last().text, message);
        QCOMPARE(kiv->boxes.last().style, 48 + 4096);
        for (const ComponentFixture::MessageBox &box : std::as_const(kiv->boxes))
            QVERIFY2(!box.text.contains(u"Are you sure"_s), qPrintable(box.text));
        QVERIFY(!kiv->call("IsTranslating").toBool());
    }

    void serviceGoneWhileTheWindowSlides()
    {
        // The service goes away after the first answers, while each answer taken sends the next
        // request: the job ends with the reason of the request that failed, not as a text whose
        // rows came back short.
        auto service = std::make_unique<LocalService>(QStringList{u"--engine"_s, u"echo"_s});
        QVERIFY2(service->isRunning(), qPrintable(service->errorString()));
        const auto kiv = component(*service);
        kiv->setProperty("SilentMode", true);
        kiv->setProperty("MaxURI", 100);
        QStringList rows;
        for (int i = 0; i < 150; ++i)
            rows << u"abcdefghi%1"_s.arg(i, 3, 10, QChar(u'0'));
        int steps = 0;
        QObject relays;
        new EventRelay(kiv->component(), [&](const QByteArray &name, const QList<QByteArray> &, const QVariantList &) {
            if (name == "WhileTranslating" && ++steps == 60)
                service->stop();
        }, &relays);
        kiv->call("Translate", {rows.join(u"\r\n"_s), u"es"_s, u"en"_s});
        QVERIFY(steps >= 60);
        const Done done = lastDone(*kiv);
        QVERIFY(!done.noError);
        QCOMPARE(done.info, u"You must be connected to the Internet when you work with 'ActiveX - Parlon'."_s);
        QVERIFY(!kiv->call("IsTranslating").toBool());
    }

    void nothingLeftBehind_data()
    {
        bothTransports();
    }

    void nothingLeftBehind()
    {
        QFETCH(bool, asynchronous);
        const auto kiv = component(*m_echo);
        kiv->setProperty("TranslateModeAsync", asynchronous);
        kiv->setProperty("MaxURI", 100);
        // A download of the host, still running when the job starts, does not outlive it.
        LocalService slow({u"--engine"_s, u"echo"_s, u"--faults"_s, u"stall"_s});
        QVERIFY(kiv->call("DownloadFile", {slow.address() + u"/terms"_s}).toInt() > 0);
        QFile stale(kiv->pathKiv() + u"~html7.tmp"_s);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        const QString text = u"first row here\r\nsecond row here\r\nthird row here"_s;
        const QString expected = text.toUpper().replace(u"\r\n\r\n"_s, u"\r\n \r\n"_s); // an empty row becomes a space
        QCOMPARE(kiv->call("Translate", {text, u"es"_s, u"en"_s}).toString(), expected);
        QVERIFY(lastDone(*kiv).noError);
        QCOMPARE(QDir(kiv->pathKiv()).entryList({u"*.tmp"_s}, QDir::Files), QStringList());
        QCOMPARE(kiv->call("DownloadMax").toInt(), 3);
        QVERIFY(!kiv->call("DownloadMode").toBool());
        kiv->setProperty("DownloadMode", true);
        kiv->call("DownloadsRefresh");
        QCOMPARE(kiv->call("DowloadCountDownloading").toInt(), 0);
        QCOMPARE(kiv->call("DowloadCountInQueue").toInt(), 0);
    }
};

QTEST_MAIN(TextTranslationJobTest)
#include "tst_text_translation_job.moc"
