// SPDX-License-Identifier: MIT
// What the component tells the user when an answer of the translation service holds no
// translated text: the four causes, their messages and the Retry answer.

#include "component/kiv.h"
#include "component/kiv_p.h"
#include "platform/platform.h"
#include "translation/translation_answers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Parlon::Translation::AnswerField;

namespace {

QString failed(const QString &details)
{
    return u"{\"responseData\": null, \"responseDetails\": \""_s + details + u"\", \"responseStatus\": 400}"_s;
}

} // namespace

class AnswerMessagesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    std::unique_ptr<Parlon::Kiv> m_kiv;
    Parlon::KivPrivate *d = nullptr;

    QString read(const QString &answer, bool *retry, const QString &address = u"http://h/q"_s)
    {
        return d->readAnswerField(answer, int(AnswerField::TranslatedText), u"sv"_s, u"en"_s, address, retry);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("PARLON_HOME", m_home.path().toLocal8Bit());
        m_kiv = std::make_unique<Parlon::Kiv>();
        d = Parlon::KivPrivate::get(m_kiv.get());
    }

    void init()
    {
        d->state().errorText.clear();
        d->state().silentMode = false;
        d->translation.cancelRequested = false;
    }

    void translationIsRead()
    {
        bool retry = true;
        QCOMPARE(read(u"{\"responseData\": {\"translatedText\":\"Hej\"}}"_s, &retry), u"Hej"_s);
        QVERIFY(!retry);
        QVERIFY(d->state().errorText.isEmpty());
    }

    void causes_data()
    {
        QTest::addColumn<QString>("details");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("answerShown");
        QTest::newRow("invalid pair") << u"invalid translation language pair"_s
                                      << u"Sorry, translation from 'English' to 'Swedish' are currently not supported."_s
                                      << false;
        QTest::newRow("not detected") << u"could not reliably detect source language"_s
                                      << u"Sorry, could not reliably detect source language."_s << false;
        QTest::newRow("invalid pair in capitals")
                << u"Invalid translation language pair"_s << u"Sorry, Invalid translation language pair"_s << true;
        QTest::newRow("other") << u"the server is tired"_s << u"Sorry, the server is tired"_s << true;
    }

    void causes()
    {
        QFETCH(QString, details);
        QFETCH(QString, error);
        QFETCH(bool, answerShown);
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        bool retry = true;
        const QString answer = failed(details);
        QCOMPARE(read(answer, &retry, u"http://h/q?x"_s), QString());
        QVERIFY(!retry);
        QCOMPARE(d->state().errorText, error);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().at(0).toInt(), 48 + 4096);
        QCOMPARE(boxes.first().at(1).toString(),
                 answerShown ? error + u"\n\n"_s + answer + u"\n\nhttp://h/q?x"_s : error);
    }

    void answerWithoutDetails_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("a page, not an answer") << u"<html><body>Bad gateway</body></html>"_s;
        QTest::newRow("cut short") << u"{\"responseData\": {\"transl"_s;
        QTest::newRow("no details field") << u"{\"responseData\": null, \"responseStatus\": 500}"_s;
    }

    void answerWithoutDetails()
    {
        // An answer that names no cause gets a message that says what happened, not "Sorry, ".
        QFETCH(QString, answer);
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        bool retry = true;
        QCOMPARE(read(answer, &retry, u"http://h/q?x"_s), QString());
        QVERIFY(!retry);
        QCOMPARE(d->state().errorText, u"Nothing returned from translation."_s);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().at(1).toString(), d->state().errorText + u"\n\n"_s + answer + u"\n\nhttp://h/q?x"_s);
    }

    void abuse_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("answer");
        QTest::newRow("Retry") << false << 4;
        QTest::newRow("Cancel") << false << 2;
        QTest::newRow("silent") << true << 0;
    }

    void abuse()
    {
        QFETCH(bool, silent);
        QFETCH(int, answer);
        d->state().silentMode = silent;
        Parlon::Platform::instance()->setMessageBoxAnswers({answer});
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        QSignalSpy opened(Parlon::Platform::instance(), &Parlon::Platform::shellOpened);
        bool retry = false;
        const QString result = read(failed(u"Suspected Terms of Service Abuse. Please see http://h/errors"_s), &retry);
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened.first().at(0).toString(), d->state().configuration.errorsPage);
        QCOMPARE(boxes.size(), silent ? 0 : 1);
        if (!silent) {
            QCOMPARE(boxes.first().at(0).toInt(), 53 + 4096);
            QCOMPARE(boxes.first().at(1).toString(), u"SUSPECTED TERMS OF SERVICE ABUSE!"_s);
        }
        QCOMPARE(retry, answer == 4);
        QCOMPARE(result, answer == 4 ? u"4"_s : QString());
        QCOMPARE(d->state().errorText, answer == 4 ? QString() : u"SUSPECTED TERMS OF SERVICE ABUSE!"_s);
        QCOMPARE(d->translation.cancelRequested, silent);
    }

    void pollCancel_data()
    {
        QTest::addColumn<bool>("quietly");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cancelled");
        QTest::newRow("quietly") << true << false << 0 << true;
        QTest::newRow("silent") << false << true << 0 << true;
        QTest::newRow("asked, Yes") << false << false << 6 << true;
        QTest::newRow("asked, No") << false << false << 7 << false;
    }

    void pollCancel()
    {
        QFETCH(bool, quietly);
        QFETCH(bool, silent);
        QFETCH(int, answer);
        QFETCH(bool, cancelled);
        d->state().silentMode = silent;
        Parlon::Platform::instance()->setMessageBoxAnswers({answer});
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        QVERIFY(!d->pollCancel());
        d->translation.isTranslating = true;
        d->translateCancel(quietly);
        QVERIFY(!d->translation.isTranslating);
        QCOMPARE(d->pollCancel(), cancelled);
        QCOMPARE(boxes.size(), quietly || silent ? 0 : 1);
        if (!boxes.isEmpty())
            QCOMPARE(boxes.first().at(0).toInt(), 276 + 4096);
        QCOMPARE(d->state().errorText, cancelled ? u"Interrupted by you!"_s : QString());
        QVERIFY(!d->translation.cancelRequested && !d->translation.cancelQuietly);
        QVERIFY(!d->pollCancel()); // the request was used up
    }

    void killTempFiles()
    {
        const QString folder = d->state().pathKiv;
        for (const QString &name : {u"~html0.tmp"_s, u"3.tmp"_s, u"keep.kiv"_s, u"keep.tmpx"_s}) {
            QFile file(folder + name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        d->killTempFiles();
        QCOMPARE(QDir(folder).entryList({u"*.tmp*"_s}, QDir::Files), QStringList{u"keep.tmpx"_s});
        QVERIFY(QFile::exists(folder + u"keep.kiv"_s));
        d->killTempFiles(folder + u"keep.*"_s);
        QVERIFY(!QFile::exists(folder + u"keep.kiv"_s));
    }
};

QTEST_MAIN(AnswerMessagesTest)
#include "tst_answer_messages.moc"
