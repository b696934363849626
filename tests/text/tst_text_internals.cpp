// SPDX-License-Identifier: MIT
// The text utilities' internal routines, called directly: the layout of printed text, the
// picture surface, the block table from a damaged resource, and the file routines other
// subsystems call (their results, ErrorText, and messages while a translation runs).

#include "private_component.h"

#include "platform/platform.h"
#include "text/picture_surface.h"
#include "text/text_printer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using Parlon::KivPrivate;
using Parlon::TextPrinter::Line;

Q_DECLARE_METATYPE(QList<Line>)

namespace {

// Every character is 10 pixels wide.
int fixedWidth(const QString &text)
{
    return int(text.size()) * 10;
}

} // namespace

namespace QTest {
template<>
char *toString(const QList<Line> &lines)
{
    QStringList shown;
    for (const Line &line : lines)
        shown << u"(%1,%2)'%3'"_s.arg(line.x).arg(line.y).arg(line.text);
    return qstrdup(shown.join(u' ').toUtf8().constData());
}
} // namespace QTest

class TextInternalsTest : public QObject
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
        d->state().silentMode = false;
        d->translation.isTranslating = false;
        d->state().errorText.clear();
    }

    void layout_data()
    {
        // Width 200, margin 10: a line holds 180 pixels, 18 characters.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("rightToLeft");
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<int>("height");
        QTest::newRow("one line") << u"short text"_s << false << QList<Line>{{u"short text "_s, 10, 10}} << 10 + 20 + 20;
        QTest::newRow("wrapped with hyphen")
                << u"aaaa bbbb cccc dddd eeee"_s << false
                << QList<Line>{{u"aaaa bbbb cccc -"_s, 10, 10}, {u"dddd eeee "_s, 10, 30}} << 30 + 20 + 20;
        QTest::newRow("right to left ends at the margin")
                << u"aaaa bbbb cccc dddd eeee"_s << true
                << QList<Line>{{u"aaaa bbbb cccc "_s, 200 - 10 - 150, 10}, {u"dddd eeee "_s, 200 - 10 - 100, 30}} << 70;
        QTest::newRow("line breaks")
                << u"one\r\ntwo|three"_s << false
                << QList<Line>{{u"one"_s, 10, 10}, {u"two"_s, 10, 30}, {u"three "_s, 10, 50}} << 90;
        QTest::newRow("runs of spaces kept") << u"a   b"_s << false << QList<Line>{{u"a   b "_s, 10, 10}} << 50;
        QTest::newRow("empty text") << QString() << false << QList<Line>{{u" "_s, 10, 10}} << 50;
        QTest::newRow("ends with a break")
                << u"end\r\n"_s << false << QList<Line>{{u"end"_s, 10, 10}, {u" "_s, 10, 30}} << 70;
        QTest::newRow("word wider than a line stands alone")
                << u"abcdefghijklmnopqrstuvwxyz next"_s << false
                << QList<Line>{{u"abcdefghijklmnopqrstuvwxyz -"_s, 10, 10}, {u"next "_s, 10, 30}} << 70;
        QTest::newRow("no hyphen before a word with a break")
                << u"aaaa bbbb cccc dd|ee"_s << false
                << QList<Line>{{u"aaaa bbbb cccc "_s, 10, 10}, {u"dd"_s, 10, 30}, {u"ee "_s, 10, 50}} << 90;
    }
    void layout()
    {
        QFETCH(QString, text);
        QFETCH(bool, rightToLeft);
        QFETCH(QList<Line>, lines);
        QFETCH(int, height);
        const Parlon::TextPrinter::Layout laid = Parlon::TextPrinter::layout(text, 200, 10, 20, rightToLeft, fixedWidth);
        QCOMPARE(laid.lines, lines);
        QCOMPARE(laid.height, height);
    }

    void pictureSurfaceKeepsWhatIsDrawn()
    {
        Parlon::PictureSurface surface(QSize(300, 10));
        QFont font = surface.font();
        font.setPixelSize(16);
        surface.setFont(font);
        surface.setColors(Qt::black, Qt::white);

        const QString text = u"Line one\r\nLine two\r\nLine three"_s;
        const int height = Parlon::TextPrinter::print(surface, text, 0, false, false);
        QCOMPARE(height, 3 * QFontMetrics(font, &surface.canvas()).height());
        QCOMPARE(surface.height(), 10); // without AutoHeight the surface keeps its height

        // Growing the surface later shows the lines that did not fit at first.
        surface.setHeight(height);
        const QImage image = surface.image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(image.size(), QSize(300, height));
        int inkedRows = 0;
        for (int y = height / 2; y < height; ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (image.pixel(x, y) != qRgb(255, 255, 255)) {
                    ++inkedRows;
                    break;
                }
            }
        }
        QVERIFY(inkedRows > 0);

        // Printing again starts from a clear surface.
        Parlon::TextPrinter::print(surface, QString(), 0, false, true);
        const QImage cleared = surface.image().convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < cleared.height(); ++y) {
            for (int x = 0; x < cleared.width(); ++x)
                QCOMPARE(cleared.pixel(x, y), qRgb(255, 255, 255));
        }
    }

    void printingTooTallFailsWithMessage()
    {
        Parlon::PictureSurface surface(QSize(50, 10));
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        const QString text = QString(u"x\r\n"_s).repeated(20000);
        QCOMPARE(d->textWPrint(&surface, text), 0);
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes.first().at(1).toString(), u"Error number 7 in function TextWPrint():\n\nOut of memory"_s);
    }

    void damagedBlockResource()
    {
        QCOMPARE(d->buildUnicodeBlockTable(u"0;Basic Latin|128;Latin-1 Supplement|oops|384;x"_s),
                 std::optional<QString>(u"Entry 2 of the Unicode block list (resource 805) is damaged or missing."_s));
        QCOMPARE(d->unicodeBlockTable.size(), 150);
        QCOMPARE(d->unicodeBlockTable.at(0).rangeTo, 127);
        QCOMPARE(d->unicodeBlockTable.at(1).name, u"Latin-1 Supplement"_s);
        QCOMPARE(d->unicodeBlockTable.at(2).name, QString());
        QCOMPARE(d->unicodeBlockTable.at(149).rangeTo, 0);
        // A short list is damaged as well.
        QVERIFY(d->buildUnicodeBlockTable(u"0;Basic Latin"_s).has_value());
        // The real one is whole.
        QCOMPARE(d->buildUnicodeBlockTable(), std::nullopt);
        QCOMPARE(component->kiv->UTF8TableName(149), u"Specials"_s);
    }

    void conversionsForOtherSubsystems()
    {
        QCOMPARE(d->convW2A(u"abc"_s, 12345), std::nullopt);
        QCOMPARE(d->convW2A(u"å"_s, 65001), std::optional<QByteArray>("\xC3\xA5"));
        QCOMPARE(d->convA2W("\xC3\xA5", 65001), std::optional<QString>(u"å"_s));
        QCOMPARE(d->encodeUniURL(u"a b"_s), u"a+b"_s);
        QCOMPARE(d->stripPathText(u"/aaaaaaaaaa/bbbbbbbbbb/cccccccccc"_s, 10, u"/"_s), u"/aa.../cccccccccc"_s);
    }

    void fileRoutinesForOtherSubsystems()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"English.kiv"_s);
        QVERIFY(d->files.save(path, u"line 1\r\nline 2"_s));
        QCOMPARE(d->files.load(path), std::optional<QString>(u"line 1\r\nline 2"_s));
        QVERIFY(d->fileExists(path));

        bool succeeded = false;
        QCOMPARE(d->files.backup(path, false, {}, &succeeded), path + u" [Backup 1].kiv"_s);
        QVERIFY(succeeded);
        d->state().silentMode = true;
        const QString failure = d->files.backup(path, false, {}, &succeeded);
        QVERIFY(!succeeded);
        QCOMPARE(failure, u"Can not find the file: "_s + path);
        QVERIFY(d->state().errorText.isEmpty()); // a backup reports through its result, not ErrorText
    }

    void loadErrorWhileTranslating()
    {
        // While a translation runs, a failed load is not shown, yet ErrorText tells why.
        QSignalSpy boxes(Parlon::Platform::instance(), &Parlon::Platform::messageBoxShown);
        d->translation.isTranslating = true;
        const QString missing = component->home.filePath(u"answer.tmp"_s);
        QCOMPARE(d->files.load(missing), std::nullopt);
        QVERIFY(boxes.isEmpty());
        QVERIFY2(d->state().errorText.startsWith(u"Can not load file:\n"_s + missing + u"\n\nThe file could not be read.\n"_s),
                 qPrintable(d->state().errorText));
        d->translation.isTranslating = false;
        QVERIFY(!d->files.save(component->home.filePath(u"no/folder/x.txt"_s), u"x"_s));
        QCOMPARE(boxes.size(), 1);
        QVERIFY(d->state().errorText.startsWith(u"Can not save file:\n"_s));
    }

private:
    std::unique_ptr<PrivateComponent> component;
    KivPrivate *d = nullptr;
};

QTEST_MAIN(TextInternalsTest)
#include "tst_text_internals.moc"
