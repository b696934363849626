// SPDX-License-Identifier: MIT
// The first component of a process: its voice is made at once while the synthesiser starts
// behind it, so the host's first speech calls meet the start still under way. Each case runs
// in a process of its own (CMakeLists.txt), since only the first component meets that start.

#include "component_fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr int Sync = 2 | 16; // purge, not markup: the call returns when the text was heard
} // namespace

class SpeechStartTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("PARLON_AUDIO", "null");
    }

    void speakRightAfterCreationSpeaksTheText()
    {
        ComponentFixture kiv;
        QVERIFY2(kiv.isValid(), qPrintable(kiv.errorString()));
        const QString text = u"Still here."_s;
        kiv.call("Speak", {text, Sync});
        QVERIFY2(kiv.lastFailure().isEmpty(), qPrintable(kiv.lastFailure()));
        QStringList heard;
        for (const ComponentFixture::Event &event : kiv.eventsNamed("WhileSpeaking"))
            heard << text.mid(event.args.value(0).toInt(), event.args.value(1).toInt());
        QCOMPARE(heard, QStringList({u"Still"_s, u"here"_s}));
        QVERIFY(!kiv.property("Speaking").toBool());
    }

    void speakAvailableRightAfterCreation()
    {
        ComponentFixture kiv;
        QVERIFY2(kiv.isValid(), qPrintable(kiv.errorString()));
        QVERIFY(kiv.property("SpeakAvailable").toBool());
    }

    void withoutSynthesiserNothingIsSpoken()
    {
        // The synthesiser finds no data of its own here, so it cannot start.
        QTemporaryDir nothing;
        qputenv("ESPEAK_DATA_PATH", nothing.path().toLocal8Bit());
        ComponentFixture kiv;
        QVERIFY2(kiv.isValid(), qPrintable(kiv.errorString()));
        kiv.call("Speak", {u"Nobody hears this."_s, Sync});
        QVERIFY(kiv.eventsNamed("WhileSpeaking").isEmpty());
        QVERIFY(!kiv.property("SpeakAvailable").toBool());
        QVERIFY(!kiv.property("Speaking").toBool());
    }
};

QTEST_MAIN(SpeechStartTest)
#include "tst_speech_start.moc"
