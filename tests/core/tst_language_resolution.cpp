// SPDX-License-Identifier: MIT
// The component's internal routines for language arguments and messages, called directly.

#include "private_component.h"

#include "platform/platform.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using Parlon::Kiv;
using Parlon::KivPrivate;
using Role = KivPrivate::Role;

Q_DECLARE_METATYPE(Role)

class LanguageResolutionTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        component = std::make_unique<PrivateComponent>();
        d = component->d;
    }
    void init()
    {
        d->state().silentMode = true;
        d->state().errorText.clear();
        d->translation.isTranslating = false;
    }

    void resolve_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<Role>("role");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("englishName");
        QTest::addColumn<int>("index");
        const QString systemCode = d->catalogue.systemLanguageCode();
        const QString systemName = d->catalogue.row(systemCode == u"en"_s ? d->catalogue.englishIndex()
                                                                           : d->catalogue.systemLanguageIndex()).englishName;
        QTest::newRow("0 from") << QVariant(0) << Role::From << QString() << QString() << 0;
        QTest::newRow("empty from") << QVariant(QString()) << Role::From << QString() << QString() << 0;
        QTest::newRow("missing from") << QVariant() << Role::From << QString() << QString() << 0;
        QTest::newRow("0 to") << QVariant(0) << Role::To << systemCode << systemName << 0;
        QTest::newRow("missing to") << QVariant() << Role::To << systemCode << systemName << 0;
        QTest::newRow("pair number") << QVariant(46) << Role::To << u"sv"_s << u"Swedish"_s << 46;
        QTest::newRow("pair number as text") << QVariant(u" 46 "_s) << Role::From << u"sv"_s << u"Swedish"_s << 46;
        QTest::newRow("code in capitals") << QVariant(u"SV"_s) << Role::To << u"sv"_s << u"Swedish"_s << 90;
        QTest::newRow("region code") << QVariant(u"zh-cn"_s) << Role::To << u"zh-CN"_s << u"Chinese Simplified"_s << 17;
        QTest::newRow("English name") << QVariant(u"Swedish"_s) << Role::To << u"sv"_s << u"Swedish"_s << 0;
        QTest::newRow("lower-case name") << QVariant(u"swedish"_s) << Role::To << u"sv"_s << u"Swedish"_s << 0;
        QTest::newRow("native name") << QVariant(u"Svenska"_s) << Role::From << u"sv"_s << u"Swedish"_s << 0;
        QTest::newRow("unknown passed on in silence") << QVariant(u"xx"_s) << Role::To << u"xx"_s << QString() << 0;
    }
    void resolve()
    {
        QFETCH(QVariant, value);
        QFETCH(Role, role);
        QFETCH(QString, code);
        QFETCH(QString, englishName);
        QFETCH(int, index);
        QString name;
        qint16 resolvedIndex = 0;
        QCOMPARE(d->resolveLanguage(value, role, name, resolvedIndex), code);
        QCOMPARE(name, englishName);
        QCOMPARE(int(resolvedIndex), index);
        QCOMPARE(d->state().errorText, QString());
    }

    void resolveOutOfRange_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::newRow("53") << QVariant(53);
        QTest::newRow("-1") << QVariant(-1);
        QTest::newRow("huge") << QVariant(u"100000"_s);
    }
    void resolveOutOfRange()
    {
        QFETCH(QVariant, value);
        QSignalSpy done(component->kiv.get(), &Kiv::TranslationDone);
        QString name;
        qint16 index = 0;
        QCOMPARE(d->resolveLanguage(value, Role::From, name, index), QString());
        QCOMPARE(d->state().errorText, u"Invalid property index 'FromLngPairIndexOrLanguageOrCode = %1' to the function Translate."_s
                                       .arg(value.toString().trimmed()));
        QCOMPARE(done.size(), 1);
    }

    void resolveDeclined()
    {
        d->state().silentMode = false;
        Parlon::Platform::instance()->setMessageBoxAnswers({7});
        QString name;
        qint16 index = 0;
        QCOMPARE(d->resolveLanguage(u"Klingon"_s, Role::From, name, index), QString());
        QCOMPARE(d->state().errorText, u"Can not detect the language code from your specified value "
                               "'FromLngPairIndexOrLanguageOrCode = Klingon' to the function Translate."_s);
    }

    void languageName_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("wantCode");
        QTest::addColumn<bool>("systemLabel");
        QTest::addColumn<bool>("unknownLabel");
        QTest::addColumn<bool>("translating");
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty, unknown label") << QVariant(QString()) << false << true << true << false << u"Unknown"_s << QString();
        QTest::newRow("empty, system label") << QVariant(QString()) << false << true << false << false << u"Use system language"_s << QString();
        QTest::newRow("empty, no label") << QVariant(QString()) << false << false << false << false << u"Automaticly detect"_s << QString();
        QTest::newRow("code named") << QVariant(u"SV"_s) << false << false << false << false << u"Swedish"_s << QString();
        QTest::newRow("name to code") << QVariant(u"swedish"_s) << true << false << false << false << u"sv"_s << QString();
        QTest::newRow("row to code") << QVariant(90) << true << false << false << false << u"sv"_s << QString();
        QTest::newRow("row to name") << QVariant(u"25"_s) << false << false << false << false << u"English"_s << QString();
        QTest::newRow("row out of range") << QVariant(108) << false << false << false << false << QString()
                                          << u"Invalid property index: GetLanguageName('108')."_s;
        QTest::newRow("row 0 has no name") << QVariant(0) << false << false << false << false << QString()
                                           << u"Invalid property index: GetLanguageName('0')."_s;
        QTest::newRow("unknown code") << QVariant(u"xx"_s) << false << false << false << false << QString()
                                      << u"Invalid input to: GetLanguageName('xx')."_s;
        QTest::newRow("unknown code while translating") << QVariant(u"xx"_s) << false << false << false << true << u"Unknown 'xx'"_s
                << u"ActiveX - Parlon can not detect the language code returned from Ajax, 'xx'."_s;
    }
    void languageName()
    {
        QFETCH(QVariant, value);
        QFETCH(bool, wantCode);
        QFETCH(bool, systemLabel);
        QFETCH(bool, unknownLabel);
        QFETCH(bool, translating);
        QFETCH(QString, result);
        QFETCH(QString, message);
        d->state().silentMode = false;
        d->translation.isTranslating = translating;
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        QCOMPARE(d->getLanguageName(value, wantCode, systemLabel, unknownLabel), result);
        if (message.isEmpty()) {
            QCOMPARE(boxes.size(), 0);
        } else {
            QCOMPARE(boxes.size(), 1);
            QCOMPARE(boxes[0][0].toInt(), 48 + 4096);
            QCOMPARE(boxes[0][1].toString(), message);
        }
    }

    void showMessageStyle_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("shownStyle"); // -1: not shown
        QTest::addColumn<QString>("caption");
        QTest::newRow("made system-modal") << 48 << false << false << 48 + 4096 << QString();
        QTest::newRow("already system-modal") << 4096 + 64 << false << false << 4096 + 64 << QString();
        QTest::newRow("above the modal bit") << 8192 << false << false << 8192 << QString();
        QTest::newRow("forced stays as it is") << 48 << true << false << 48 << QString();
        QTest::newRow("silent") << 48 << false << true << -1 << QString();
        QTest::newRow("silent but forced") << 16 << true << true << 16 << QString();
        QTest::newRow("own caption") << 0 << false << false << 4096 << u"Caption"_s;
    }
    void showMessageStyle()
    {
        QFETCH(int, style);
        QFETCH(bool, force);
        QFETCH(bool, silent);
        QFETCH(int, shownStyle);
        QFETCH(QString, caption);
        d->state().silentMode = silent;
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        const int answer = d->showMessage(u"text"_s, style, caption, nullptr, force);
        if (shownStyle < 0) {
            QCOMPARE(answer, 0);
            QCOMPARE(boxes.size(), 0);
            return;
        }
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0][0].toInt(), shownStyle);
        QCOMPARE(boxes[0][2].toString(), caption.isEmpty() ? u"ActiveX - Parlon"_s : caption);
        QCOMPARE(answer, boxes[0][3].toInt());
    }

    void defaultAnswers_data()
    {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("answer");
        QTest::newRow("OK") << 0 << 1;
        QTest::newRow("Yes/No") << 4 << 6;
        QTest::newRow("Yes/No, second default") << 4 + 256 << 7;
        QTest::newRow("Retry/Cancel") << 5 << 4;
        QTest::newRow("Retry/Cancel, second default") << 5 + 256 << 2;
        QTest::newRow("Yes/No/Cancel, third default") << 3 + 512 << 2;
    }
    void defaultAnswers()
    {
        QFETCH(int, style);
        QFETCH(int, answer);
        d->state().silentMode = false;
        QCOMPARE(d->showMessage(u"text"_s, style), answer);
    }

    void systemLanguage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("code");
        QTest::newRow("English") << u"English"_s << 25 << u"en"_s;
        QTest::newRow("Swedish") << u"Swedish"_s << 90 << u"sv"_s;
        QTest::newRow("Chinese finds the first Chinese row") << u"Chinese"_s << 16 << u"zh"_s;
        QTest::newRow("no such language") << u"Klingon"_s << 0 << u"en"_s;
        QTest::newRow("case matters") << u"swedish"_s << 0 << u"en"_s;
        QTest::newRow("no name") << QString() << 0 << u"en"_s;
    }
    void systemLanguage()
    {
        QFETCH(QString, name);
        QFETCH(int, index);
        QFETCH(QString, code);
        Parlon::LanguageCatalogue catalogue;
        QVERIFY(catalogue.load(name));
        QCOMPARE(catalogue.systemLanguageIndex(), index);
        QCOMPARE(catalogue.systemLanguageCode(), code);
        QCOMPARE(catalogue.englishIndex(), 25);
    }

    void cleanupTestCase() { component.reset(); }

private:
    std::unique_ptr<PrivateComponent> component;
    KivPrivate *d = nullptr;
};

QTEST_MAIN(LanguageResolutionTest)
#include "tst_language_resolution.moc"
