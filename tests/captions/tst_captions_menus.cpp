// SPDX-License-Identifier: MIT
// Captions of windows and controls, and the menu walk, on real Qt windows through the real
// component called by name: finding items, setting captions and pictures, flags beside
// languages.

#include "component_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextEdit>

using namespace Qt::StringLiterals;

namespace {

constexpr int Catalogue = 1;
constexpr int Chinese = 16;
constexpr int Swedish = 90;

QVariant objectArg(QObject *object)
{
    return QVariant::fromValue(object);
}

QImage imageOf(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_RGB32);
}

// A window with a menu bar: File (&Save, Open, Save<TAB>Ctrl+S, a separator, Exit) and
// View > Languages (Svenska checked, Swedish, Chinese Simplified, Open, "Pair: Swedish -
// Chinese", Open<TAB>Svenska).
struct MenuWindow
{
    QMainWindow window;
    QMenu *file = nullptr;
    QMenu *languages = nullptr;
    QAction *mnemonicSave = nullptr;
    QAction *save = nullptr;
    QAction *exit = nullptr;
    QAction *svenska = nullptr;
    QAction *swedish = nullptr;
    QAction *chinese = nullptr;
    QAction *notALanguage = nullptr;
    QAction *pair = nullptr;
    QAction *nameAfterTab = nullptr;

    MenuWindow()
    {
        window.setObjectName(u"frmMenus"_s);
        window.setWindowTitle(u"Menus"_s);
        file = window.menuBar()->addMenu(u"File"_s);
        mnemonicSave = file->addAction(u"&Save"_s);
        file->addAction(u"Open"_s);
        save = file->addAction(u"Save\tCtrl+S"_s);
        file->addSeparator();
        exit = file->addAction(u"Exit"_s);
        QMenu *view = window.menuBar()->addMenu(u"View"_s);
        languages = view->addMenu(u"Languages"_s);
        svenska = languages->addAction(u"Svenska"_s);
        svenska->setCheckable(true);
        svenska->setChecked(true);
        swedish = languages->addAction(u"Swedish"_s);
        chinese = languages->addAction(u"Chinese Simplified"_s);
        notALanguage = languages->addAction(u"Open"_s);
        pair = languages->addAction(u"Pair: Swedish - Chinese"_s);
        nameAfterTab = languages->addAction(u"Open\tSvenska"_s);
    }
};

} // namespace

class CaptionsMenusTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<ComponentFixture> m_kiv;

    // MenuGetItemID: the position, and the menu handle it reported.
    std::pair<int, QVariant> find(QObject *form, const QString &caption, int handleBefore = 77)
    {
        QVariantList args{objectArg(form), caption, handleBefore};
        const LateBinding::CallResult r = m_kiv->invoke("MenuGetItemID", args);
        if (!r.ok())
            return {-100, QVariant()};
        return {r.value.toInt(), args.at(2)};
    }
    bool letCaption(const QVariant &menu, int position, const QString &caption, QVariantList pictures = {})
    {
        QVariantList args{menu, position, caption};
        args += pictures;
        return m_kiv->call("MenuLetCaptionW", args).toBool();
    }
    QImage flagOf(int row, int percent = 100)
    {
        return imageOf(m_kiv->call("GetFlagBMP", {row, Catalogue, percent}).value<QPixmap>());
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_kiv = std::make_unique<ComponentFixture>();
        QVERIFY2(m_kiv->isValid(), qPrintable(m_kiv->errorString()));
    }

    void controlCaptions_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("push button") << u"button"_s;
        QTest::newRow("check box") << u"check"_s;
        QTest::newRow("option box") << u"radio"_s;
        QTest::newRow("group box") << u"group"_s;
        QTest::newRow("label") << u"label"_s;
        QTest::newRow("line edit") << u"line"_s;
        QTest::newRow("rich text edit") << u"text"_s;
        QTest::newRow("plain text edit") << u"plain"_s;
        QTest::newRow("editable combo box") << u"combo"_s;
        QTest::newRow("Caption property") << u"caption property"_s;
        QTest::newRow("Text property") << u"text property"_s;
        QTest::newRow("menu item") << u"action"_s;
        QTest::newRow("window") << u"window"_s;
    }
    void controlCaptions()
    {
        QFETCH(QString, kind);
        QWidget window;
        std::unique_ptr<QObject> owned;
        QObject *control = nullptr;
        // How the control itself shows its caption or text.
        std::function<QString()> shown;
        if (kind == u"button") {
            auto *c = new QPushButton(u"Old"_s, &window);
            control = c, shown = [c] { return c->text(); };
        } else if (kind == u"check") {
            auto *c = new QCheckBox(u"Old"_s, &window);
            control = c, shown = [c] { return c->text(); };
        } else if (kind == u"radio") {
            auto *c = new QRadioButton(u"Old"_s, &window);
            control = c, shown = [c] { return c->text(); };
        } else if (kind == u"group") {
            auto *c = new QGroupBox(u"Old"_s, &window);
            control = c, shown = [c] { return c->title(); };
        } else if (kind == u"label") {
            auto *c = new QLabel(u"Old"_s, &window);
            control = c, shown = [c] { return c->text(); };
        } else if (kind == u"line") {
            auto *c = new QLineEdit(u"Old"_s, &window);
            control = c, shown = [c] { return c->text(); };
        } else if (kind == u"text") {
            auto *c = new QTextEdit(u"Old"_s, &window);
            control = c, shown = [c] { return c->toPlainText(); };
        } else if (kind == u"plain") {
            auto *c = new QPlainTextEdit(u"Old"_s, &window);
            control = c, shown = [c] { return c->toPlainText(); };
        } else if (kind == u"combo") {
            auto *c = new QComboBox(&window);
            c->setEditable(true);
            c->addItems({u"Old"_s, u"Other"_s});
            control = c, shown = [c] { return c->currentText(); };
        } else if (kind == u"caption property") {
            auto *c = new QWidget(&window);
            c->setProperty("Caption", u"Old"_s);
            control = c, shown = [c] { return c->property("Caption").toString(); };
        } else if (kind == u"text property") {
            auto *c = new QWidget(&window);
            c->setProperty("Text", u"Old"_s);
            control = c, shown = [c] { return c->property("Text").toString(); };
        } else if (kind == u"action") {
            auto *c = new QAction(u"Old"_s, &window);
            control = c, shown = [c] { return c->text(); };
        } else {
            window.setWindowTitle(u"Old"_s);
            control = &window, shown = [&window] { return window.windowTitle(); };
        }

        QCOMPARE(m_kiv->call("CaptionWCtrlGet", {objectArg(control)}).toString(), u"Old"_s);
        const QString unicode = u"Översättning – 翻訳 ✓"_s;
        QVariantList args{objectArg(control), unicode};
        QVERIFY(m_kiv->invoke("CaptionWCtrlLet", args).ok());
        QCOMPARE(shown(), unicode);
        QCOMPARE(m_kiv->call("CaptionWCtrlGet", {objectArg(control)}).toString(), unicode);
    }

    void controlsWithoutCaptions()
    {
        QWidget window;
        auto *combo = new QComboBox(&window); // not editable: no text to set
        combo->addItems({u"One"_s, u"Two"_s});
        auto *plain = new QWidget(&window);
        for (QObject *control : {static_cast<QObject *>(combo), static_cast<QObject *>(plain)}) {
            QCOMPARE(m_kiv->call("CaptionWCtrlGet", {objectArg(control)}).toString(), QString());
            QVariantList args{objectArg(control), u"New"_s};
            QVERIFY(m_kiv->invoke("CaptionWCtrlLet", args).ok());
        }
        QCOMPARE(combo->currentText(), u"One"_s);
        QCOMPARE(m_kiv->call("CaptionWCtrlGet", {QVariant::fromValue<QObject *>(nullptr)}).toString(), QString());
    }

    void windowTitles()
    {
        // By the window's handle number or by the window itself.
        QWidget window;
        window.setWindowTitle(u"Old"_s);
        QVariantList args{int(quint32(window.winId())), u"Fönster 1"_s};
        QVERIFY(m_kiv->invoke("CaptionW", args).ok());
        QCOMPARE(window.windowTitle(), u"Fönster 1"_s);
        args = {objectArg(&window), u"Окно 2"_s};
        QVERIFY(m_kiv->invoke("CaptionW", args).ok());
        QCOMPARE(window.windowTitle(), u"Окно 2"_s);
        // A number that names no window changes nothing.
        args = {12345, u"x"_s};
        QVERIFY(m_kiv->invoke("CaptionW", args).ok());
        QCOMPARE(window.windowTitle(), u"Окно 2"_s);
    }

    void findItems()
    {
        MenuWindow w;
        // Only the text before the tab is compared, and "&Save" is not "Save".
        auto [position, menu] = find(&w.window, u"Save"_s);
        QCOMPARE(position, 2);
        // The handle names the menu that holds the item: setting through it changes that item.
        QVERIFY(letCaption(menu, position, u"Spara\tCtrl+S"_s));
        QCOMPARE(w.save->text(), u"Spara\tCtrl+S"_s);
        QCOMPARE(w.mnemonicSave->text(), u"&Save"_s);

        // Items of submenus, and the items of the bar itself.
        auto [inSubmenu, languages] = find(&w.window, u"Chinese Simplified"_s);
        QCOMPARE(inSubmenu, 2);
        QVERIFY(letCaption(languages, 2, u"Kinesiska"_s));
        QCOMPARE(w.chinese->text(), u"Kinesiska"_s);
        auto [onBar, bar] = find(&w.window, u"View"_s);
        QCOMPARE(onBar, 1);
        QVERIFY(bar != menu && bar != languages);

        // Not found; no window at all.
        QCOMPARE(find(&w.window, u"Missing"_s), std::make_pair(-1, QVariant(-1)));
        QCOMPARE(find(&w.window, u"save"_s).first, -1);
        auto *button = new QPushButton(u"Save"_s, &w.window); // a control, not a window
        QCOMPARE(find(button, u"Save"_s), std::make_pair(0, QVariant(77)));
        QWidget noMenus;
        QCOMPARE(find(&noMenus, u"Save"_s), std::make_pair(-1, QVariant(-1)));
    }

    void findEndsTheWalkAndKeepsTheFlagCache()
    {
        MenuWindow w;
        QVariantList flags{objectArg(&w.window), 150};
        QVERIFY(m_kiv->invoke("MenuDrawBitmapFlags", flags).ok());
        const qint64 svenskaIcon = w.svenska->icon().cacheKey();
        const qint64 chineseIcon = w.chinese->icon().cacheKey();
        QVERIFY(!w.svenska->icon().isNull() && !w.chinese->icon().isNull());

        // A caption table through a stored translation: only "Exit" is translated.
        QString text;
        for (const char *line : {"File", "&Save", "Open", "Save\tCtrl+S", "Exit", "View", "Languages", "Svenska",
                                 "Swedish", "Chinese Simplified", "Open"})
            text += QString::fromUtf8(line) + (line == "Exit"_ba ? u"|Avsluta"_s : u"|"_s) + u"\r\n"_s;
        text += u"Menus|Menus"_s;
        const QString file = m_kiv->home() + u"/frmMenus.txt"_s;
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(text.toUtf8());
        out.close();
        QVariantList load{objectArg(&w.window), file, false, QVariant(), false, false, false, 100};
        QVERIFY(m_kiv->invoke("TranslateForm", load).ok());
        QCOMPARE(w.exit->text(), u"Avsluta"_s);
        w.exit->setText(u"Exit"_s); // the host shows the design text again

        // The first "Open" in walk order is the one found, and the walk stops there: "Exit",
        // further on, keeps its text although the table would translate it.
        auto [position, menu] = find(&w.window, u"Open"_s);
        QCOMPARE(position, 1);
        auto [exitPosition, fileMenu] = find(&w.window, u"Exit"_s);
        QCOMPARE(exitPosition, 4);
        QCOMPARE(menu, fileMenu);
        QCOMPARE(w.exit->text(), u"Exit"_s);
        // A search that finds nothing walks every item, with the table applied.
        QCOMPARE(find(&w.window, u"Missing"_s), std::make_pair(-1, QVariant(-1)));
        QCOMPARE(w.exit->text(), u"Avsluta"_s);

        // No search rebuilt the flag cache: drawing again at the same size finds the very
        // pictures the items already show, and an item renamed to a language gets them too.
        w.notALanguage->setText(u"Svenska"_s);
        QVERIFY(m_kiv->invoke("MenuDrawBitmapFlags", flags).ok());
        QCOMPARE(w.svenska->icon().cacheKey(), svenskaIcon);
        QCOMPARE(w.chinese->icon().cacheKey(), chineseIcon);
        QCOMPARE(w.notALanguage->icon().cacheKey(), svenskaIcon);
    }

    void letCaptionsAndPictures()
    {
        MenuWindow w;
        auto [position, menu] = find(&w.window, u"Exit"_s);
        QCOMPARE(position, 4);

        // Not a menu, no such position.
        QVERIFY(!letCaption(0, 0, u"x"_s));
        QVERIFY(!letCaption(987654, 0, u"x"_s));
        QVERIFY(!letCaption(m_kiv->property("hdc"), 0, u"x"_s));
        QVERIFY(!letCaption(menu, 9, u"x"_s));

        // The caption only (-1), then pictures given as pictures, then removed (0).
        QVERIFY(letCaption(menu, position, u"Avsluta"_s, {-1}));
        QCOMPARE(w.exit->text(), u"Avsluta"_s);
        QVERIFY(w.exit->icon().isNull());
        QPixmap off(16, 11), on(16, 11);
        off.fill(Qt::blue);
        on.fill(Qt::red);
        QVERIFY(letCaption(menu, position, u"Avsluta"_s, {off, on}));
        QCOMPARE(imageOf(w.exit->icon().pixmap(QSize(16, 11), QIcon::Normal, QIcon::Off)), imageOf(off));
        QCOMPARE(imageOf(w.exit->icon().pixmap(QSize(16, 11), QIcon::Normal, QIcon::On)), imageOf(on));
        QVERIFY(letCaption(menu, position, u"Avsluta"_s, {0, 0}));
        QVERIFY(w.exit->icon().isNull());
        // A number that is no picture sets the caption but no pictures.
        QVERIFY(!letCaption(menu, position, u"Sluta"_s, {5}));
        QCOMPARE(w.exit->text(), u"Sluta"_s);
        QVERIFY(w.exit->icon().isNull());
    }

    void flagsBesideLanguages_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<QSize>("flagSize");
        QTest::newRow("100 %") << 100 << QSize(16, 11);
        QTest::newRow("150 %") << 150 << QSize(24, 16);
    }
    void flagsBesideLanguages()
    {
        QFETCH(int, size);
        QFETCH(QSize, flagSize);
        MenuWindow w;
        QVariantList args{objectArg(&w.window), size};
        const LateBinding::CallResult r = m_kiv->invoke("MenuDrawBitmapFlags", args);
        QVERIFY2(r.ok(), qPrintable(r.error));
        QVERIFY(!r.value.isValid() || r.value.isNull());

        const QImage swedishFlag = flagOf(Swedish, size);
        const auto unchecked = [&](QAction *a) { return imageOf(a->icon().pixmap(flagSize, QIcon::Normal, QIcon::Off)); };
        // By native and by English name; a checked item shows the check mark instead.
        QCOMPARE(unchecked(w.svenska), swedishFlag);
        QCOMPARE(unchecked(w.swedish), swedishFlag);
        const QList<QSize> checkSizes = w.svenska->icon().availableSizes(QIcon::Normal, QIcon::On);
        QCOMPARE(checkSizes.size(), 1);
        const QImage check = imageOf(w.svenska->icon().pixmap(checkSizes.first(), QIcon::Normal, QIcon::On));
        QVERIFY(check != swedishFlag);
        const auto isRed = [](QColor c) { return c.red() > 180 && c.green() < 80 && c.blue() < 80; };
        bool red = false;
        for (int y = 0; y < check.height(); ++y)
            for (int x = 0; x < check.width(); ++x)
                red = red || isRed(check.pixelColor(x, y));
        QVERIFY(red);
        QCOMPARE(check.size(), size == 100 ? QSize(16, 16) : QSize(24, 24));
        // "Chinese Simplified" holds "Chinese", the first row that matches; of two names in
        // a caption, the earlier row wins wherever its name stands.
        QCOMPARE(unchecked(w.chinese), flagOf(Chinese, size));
        QCOMPARE(unchecked(w.pair), flagOf(Chinese, size));
        // Items that name no language get nothing; a name after the tab is a shortcut's.
        QVERIFY(w.notALanguage->icon().isNull());
        QVERIFY(w.nameAfterTab->icon().isNull());
        QVERIFY(w.save->icon().isNull());
        QCOMPARE(w.svenska->text(), u"Svenska"_s);

        // Not a window: nothing happens.
        auto *button = new QPushButton(&w.window);
        args = {objectArg(button), size};
        QVERIFY(m_kiv->invoke("MenuDrawBitmapFlags", args).ok());
    }
};

QTEST_MAIN(CaptionsMenusTest)
#include "tst_captions_menus.moc"
