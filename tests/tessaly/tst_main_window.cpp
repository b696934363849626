// The main translator window against the real component and the local service (offscreen,
// message boxes scripted): start-up state, translating with the events filling the panel,
// cancelling, failing, the size picker and the menus.

#include "combo_box_ex.h"
#include "component_handle.h"
#include "component_library.h"
#include "event_relay.h"
#include "frmu.h"
#include "interface_color.h"
#include "local_service.h"
#include "unilabel.h"
#include "unitext.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QStringEncoder>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

// The entry of the language pairs list with this code.
int pairIndex(frmU &window, const QString &code)
{
    const int count = window.kiv().call("LanguageCount", {0}).toInt();
    for (int i = 1; i <= count; ++i)
        if (window.kiv().call("Language", {i, 3, 0}).toString() == code)
            return i;
    return -1;
}

struct Box
{
    int style;
    QString text;
};

} // namespace

class TestMainWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void startUp();
    void sizePicker_data();
    void sizePicker();
    void translateFillsPanelAndTotals();
    void translatePressedAgainCancels();
    void failedTranslationShowsRed();
    void languageSubmenus();
    void builtInStrings_data();
    void builtInStrings();
    void editMenuItemAlternates();
    void speechSamplesCycle();
    void speakingSelectsTheWord_data();
    void speakingSelectsTheWord();
    void speechWatchSetsTheSpeechItems();
    void onlineSpeechEndIsReported();
    void translationModes();
    void quickTranslation();
    void fileMenu();
    void closingDuringTranslationWaitsForIt();
    void numberPattern_data();
    void numberPattern();

private:
    std::unique_ptr<frmU> makeWindow();
    template<typename T>
    T *control(frmU &window, const QString &name) { return window.findChild<T *>(name); }

    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ComponentLibrary> m_library;
    QList<Box> m_boxes;
};

void TestMainWindow::initTestCase()
{
    // Speech is heard on a null output that plays at the real rate, so words come in time.
    qputenv("PARLON_AUDIO", "null");
    m_service = std::make_unique<LocalService>(QStringList{u"--engine"_s, u"echo"_s});
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_service->exportAddress();
    // The component library's platform object reports every scripted message box.
    m_library = std::make_unique<ComponentLibrary>(u"Parlon.Kiv"_s);
    QVERIFY2(m_library->isLoaded(), qPrintable(m_library->errorString()));
    QObject *platform = m_library->platform();
    QVERIFY(platform);
    new EventRelay(platform, [this](const QByteArray &name, const QList<QByteArray> &, const QVariantList &args) {
        if (name == "messageBoxShown")
            m_boxes.append({args.value(0).toInt(), args.value(1).toString()});
    }, this);
}

void TestMainWindow::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("PARLON_HOME", m_home->path().toUtf8());
    m_boxes.clear();
}

void TestMainWindow::cleanup()
{
    m_home.reset();
}

std::unique_ptr<frmU> TestMainWindow::makeWindow()
{
    auto window = std::make_unique<frmU>();
    if (window->isValid()) {
        // The terms of use of the service are accepted once per working folder.
        window->kiv().set("HaveAcceptGoogleTerms", true);
    }
    return window;
}

void TestMainWindow::startUp()
{
    const auto window = makeWindow();
    QVERIFY2(window->isValid(), qPrintable(window->errorString()));
    frmU &w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QCOMPARE(w.windowTitle(), u"Tessaly 2.5"_s);
    ComponentHandle &kiv = w.kiv();

    // The pickers: the automatic/system entry first, then the pairs list; the enumeration
    // of every catalogue row; 39 sizes.
    const int pairs = kiv.call("LanguageCount", {0}).toInt();
    QCOMPARE(pairs, 52);
    QCOMPARE(w.listType(), 0);
    for (const QString &name : {u"cmb_0"_s, u"cmb_1"_s, u"cmb_2"_s})
        QCOMPARE(control<ucComboBoxEx>(w, name)->count(), pairs + 1);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_3"_s)->count(), pairs + 1);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_4"_s)->count(), 107);
    ucComboBoxEx *sizes = control<ucComboBoxEx>(w, u"cmb_5"_s);
    QCOMPARE(sizes->count(), 39);
    QCOMPARE(sizes->itemText(9), u"100"_s);
    QCOMPARE(sizes->itemText(10), u"125"_s);
    QCOMPARE(sizes->itemText(38), u"825"_s);
    QCOMPARE(sizes->Text(), u"325"_s);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_0"_s)->itemText(0), kiv.call("GetString", {0, 1}).toString());
    const QString first = kiv.call("Language", {1, 1, 0}).toString() + u" ["_s + kiv.call("Language", {1, 2, 0}).toString() + u']';
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_1"_s)->itemText(1), first);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_1"_s)->ItemIconIndexSelected(1), 1);

    // This test runs in a locale whose language no list names.
    QCOMPARE(w.systemListIndex(), 12);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_1"_s)->ListIndex(), 12);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_3"_s)->ListIndex(), 12);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_4"_s)->ListIndex(), 12);
    QCOMPARE(control<ucComboBoxEx>(w, u"cmb_0"_s)->ListIndex(), 0);

    QVERIFY(!w.speechTimer()->isActive());
    QCOMPARE(w.speechTimer()->interval(), 500);
    QCOMPARE(control<QPushButton>(w, u"cmd_1"_s)->text(), u"Translate"_s);
    QCOMPARE(control<QPushButton>(w, u"cmd_2"_s)->text(), u"Detect"_s);
    QCOMPARE(control<QPushButton>(w, u"cmd_3"_s)->text(), u"Detect"_s);
    QCOMPARE(control<QPushButton>(w, u"cmd_4"_s)->text(), u"Translate"_s);
    QVERIFY(control<QPushButton>(w, u"cmd_0"_s)->isHidden());
    for (int i = 0; i <= 9; ++i)
        QVERIFY(control<QLabel>(w, u"img_%1"_s.arg(i))->isHidden());
    QCOMPARE(control<UniText>(w, u"txt_2"_s)->Text(), kiv.call("GetString", {801, 1}).toString());
    QCOMPARE(control<UniText>(w, u"txt_3"_s)->Text(), u"2048"_s);
    QCOMPARE(control<UniLabel>(w, u"lbl_33"_s)->Caption(), u"Translation Info"_s);
    QCOMPARE(control<UniLabel>(w, u"lbl_9"_s)->Caption(), u"Word/Chr:"_s);
    QCOMPARE(control<UniLabel>(w, u"lbl_13"_s)->ForeColor(), InterfaceColor::Highlight);
    QVERIFY(control<UniLabel>(w, u"lbl_13"_s)->Caption().isEmpty());
    // The size picker's handler ran once with the defaults.
    const QString flagLanguage = kiv.call("Language", {12, 1, 0}).toString();
    QCOMPARE(control<UniLabel>(w, u"lbl_1"_s)->Caption(),
             u"cmb(5) changed flag 325% of original size (16x11px to 52x36px),  to "_s + flagLanguage
                 + u", language code "_s + kiv.call("Language", {12, 3, 0}).toString());
    // The window opens at least at its designed client size (10860 x 4900 twips).
    QVERIFY(w.centralWidget()->width() >= 724);
    QVERIFY(w.centralWidget()->height() + 1 >= 326);
}

void TestMainWindow::sizePicker_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("size");
    QTest::newRow("in range") << u"150"_s << u"150"_s << u"150% of original size (16x11px to 24x16px)"_s;
    QTest::newRow("smallest") << u"10"_s << u"10"_s << u"10% of original size (16x11px to 2x1px)"_s;
    QTest::newRow("too large") << u"900"_s << u"375"_s << u"375% of original size (16x11px to 60x41px)"_s;
    QTest::newRow("too small") << u"5"_s << u"375"_s << u"375% of original size (16x11px to 60x41px)"_s;
    QTest::newRow("no number") << u"abc"_s << u"375"_s << u"375% of original size (16x11px to 60x41px)"_s;
}

void TestMainWindow::sizePicker()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, size);
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    ucComboBoxEx *sizes = control<ucComboBoxEx>(*window, u"cmb_5"_s);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    sizes->setFocus();
    sizes->lineEdit()->selectAll();
    QTest::keyClicks(sizes->lineEdit(), typed);
    QTest::keyClick(sizes->lineEdit(), Qt::Key_Return);
    QCOMPARE(sizes->Text(), shown);
    QVERIFY2(control<UniLabel>(*window, u"lbl_1"_s)->Caption().startsWith(u"cmb(5) changed flag "_s + size),
             qPrintable(control<UniLabel>(*window, u"lbl_1"_s)->Caption()));
}

void TestMainWindow::translateFillsPanelAndTotals()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    frmU &w = *window;
    QSignalSpy progress(w.component(), SIGNAL(WhileTranslating(short,QString,int,int,int,int,int,int,QString,QString)));
    ComponentHandle observer(w.component());
    QList<QVariantList> done;
    observer.on("TranslationDone", [&](const ComponentHandle::EventArgs &e) {
        QVariantList values;
        for (int i = 0; i < e.raw.size(); ++i)
            values << e.value(i);
        done << values;
    });
    const int en = pairIndex(w, u"en"_s);
    const int es = pairIndex(w, u"es"_s);
    control<ucComboBoxEx>(w, u"cmb_0"_s)->setListIndex(en);
    control<ucComboBoxEx>(w, u"cmb_1"_s)->setListIndex(es);
    const QString text = u"Good morning, and welcome to the city.\nThe weather is nice today."_s;
    control<UniText>(w, u"txt_0"_s)->setText(text);

    control<QPushButton>(w, u"cmd_1"_s)->click();
    // The echo engine writes each row in capitals.
    QCOMPARE(control<UniText>(w, u"txt_1"_s)->Text(), text.toUpper());
    QVERIFY(progress.count() >= 1);
    QCOMPARE(control<QPushButton>(w, u"cmd_1"_s)->text(), u"Translate"_s);
    QVERIFY(!w.isBusy());
    QVERIFY(!w.lastFailed());
    QVERIFY(w.speechTimer()->isActive());
    for (const QString &name : {u"cmd_2"_s, u"cmd_3"_s, u"cmd_4"_s})
        QVERIFY(control<QPushButton>(w, name)->isEnabled());
    // The panel: words/characters of this translation, the totals, the bar out of sight.
    QCOMPARE(control<UniLabel>(w, u"lbl_40"_s)->Caption(), u"Word/Chr:"_s);
    QCOMPARE(done.count(), 1);
    const int chars = done.at(0).at(3).toInt();
    const int words = done.at(0).at(4).toInt();
    QVERIFY(chars > 0 && words > 0);
    QCOMPARE(w.totalChars(), qint64(chars));
    QCOMPARE(w.totalWords(), qint64(words));
    QCOMPARE(w.totalSent(), qint64(done.at(0).at(5).toInt()));
    QCOMPARE(control<UniLabel>(w, u"lbl_13"_s)->Caption(), u"%1/%2"_s.arg(words).arg(chars));
    QCOMPARE(control<UniLabel>(w, u"lbl_2"_s)->Caption(), u"%1/%2"_s.arg(words).arg(chars));
    QVERIFY(w.totalSent() > 0 && w.totalReceived() > 0);
    QVERIFY(!control<UniLabel>(w, u"lbl_4"_s)->Caption().isEmpty());
    QVERIFY(!control<UniLabel>(w, u"lbl_19"_s)->Caption().isEmpty());
    QCOMPARE(control<UniLabel>(w, u"lbl_1"_s)->ForeColor(), InterfaceColor::Highlight);
    QVERIFY(!control<UniLabel>(w, u"lbl_1"_s)->Caption().isEmpty());
    QCOMPARE(control<UniLabel>(w, u"lbl_0"_s)->width(), 0);
    QCOMPARE(control<UniLabel>(w, u"lbl_0"_s)->x(), 20000);

    // A second translation adds to the totals.
    control<QPushButton>(w, u"cmd_1"_s)->click();
    QCOMPARE(w.totalChars(), qint64(2 * chars));
    QCOMPARE(control<UniLabel>(w, u"lbl_2"_s)->Caption(), u"%1/%2"_s.arg(2 * words).arg(2 * chars));
}

void TestMainWindow::translatePressedAgainCancels()
{
    LocalService stalled({u"--engine"_s, u"echo"_s, u"--faults"_s, u"stall"_s}); // no answer ever comes
    QVERIFY(stalled.isRunning());
    stalled.exportAddress();
    // The component reads the address when it first sends.
    const auto restore = qScopeGuard([this] { m_service->exportAddress(); });
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    frmU &w = *window;
    control<ucComboBoxEx>(w, u"cmb_0"_s)->setListIndex(pairIndex(w, u"en"_s));
    control<ucComboBoxEx>(w, u"cmb_1"_s)->setListIndex(pairIndex(w, u"es"_s));
    control<UniText>(w, u"txt_0"_s)->setText(u"A text that will not be translated."_s);
    QPushButton *translate = control<QPushButton>(w, u"cmd_1"_s);
    bool sawCancel = false;
    QTimer::singleShot(300, window.get(), [&] {
        sawCancel = translate->text() == u"Cancel"_s;
        translate->click();
    });
    translate->click();
    QVERIFY(sawCancel);
    QCOMPARE(translate->text(), u"Translate"_s);
    QVERIFY(!w.isBusy());
    QVERIFY(!w.kiv().get("IsTranslating").toBool());
    QVERIFY(control<QPushButton>(w, u"cmd_2"_s)->isEnabled());
}

void TestMainWindow::failedTranslationShowsRed()
{
    LocalService failing({u"--engine"_s, u"echo"_s, u"--faults"_s, u"http500"_s});
    QVERIFY(failing.isRunning());
    failing.exportAddress();
    // The component reads the address when it first sends.
    const auto restore = qScopeGuard([this] { m_service->exportAddress(); });
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    frmU &w = *window;
    w.kiv().set("SilentMode", true);
    control<ucComboBoxEx>(w, u"cmb_0"_s)->setListIndex(pairIndex(w, u"en"_s));
    control<ucComboBoxEx>(w, u"cmb_1"_s)->setListIndex(pairIndex(w, u"es"_s));
    control<UniText>(w, u"txt_0"_s)->setText(u"Nothing comes back."_s);
    control<QPushButton>(w, u"cmd_1"_s)->click();
    QVERIFY(w.lastFailed());
    UniLabel *status = control<UniLabel>(w, u"lbl_1"_s);
    QCOMPARE(status->ForeColor(), InterfaceColor::Red);
    QVERIFY(!status->Caption().isEmpty());
    // A picker choice writes the status line in the highlight colour again, but the failure
    // stays recorded until the next finished translation.
    w.cmbClick(0);
    QCOMPARE(status->ForeColor(), InterfaceColor::Highlight);
    QVERIFY(w.lastFailed());
}

void TestMainWindow::languageSubmenus()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    ComponentHandle &kiv = window->kiv();
    const int counts[] = {52, 107, 57};
    for (int list = 0; list < 3; ++list) {
        const QList<QAction *> items = window->languageMenu(list)->actions();
        QCOMPARE(items.size(), counts[list]);
        for (int k : {0, 1, 8, 9, counts[list] - 1}) {
            const int i = k + 1;
            const QString spaces = i >= 2 && i <= 9 ? u"  "_s : u" "_s;
            const QString expected = u"[Index=%1]"_s.arg(i) + spaces + kiv.call("Language", {i, 0, list}).toString()
                                     + u'\t' + kiv.call("Language", {i, 3, list}).toString();
            QCOMPARE(items.at(k)->text(), expected);
        }
    }
    QCOMPARE(window->languageMenu(0)->actions().at(0)->text(), u"[Index=1] Afrikaans\taf"_s);
    QCOMPARE(window->languageMenu(0)->title(), u"All valid language Pairs Google Ajax"_s);
    QCOMPARE(window->moreItem(15)->text(), u"Use translate synchronous mode instead of asynchrnous"_s);
    QVERIFY(window->moreItem(2)->isSeparator());
    QCOMPARE(window->helpItem(2)->text(), u"Contact me"_s);
    QCOMPARE(window->fileItem(0)->text(), u"Open/Edit the languagefile"_s);
    QCOMPARE(window->moreItem(20)->text(), u"DEMO - UTF-8 Unicode Decrypt/Encrypt"_s);
    QVERIFY(!window->moreItem(21));
}

void TestMainWindow::builtInStrings_data()
{
    QTest::addColumn<int>("item");
    QTest::newRow("English into the text to translate") << 0;
    QTest::newRow("interface into the translation") << 1;
}

void TestMainWindow::builtInStrings()
{
    QFETCH(int, item);
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    window->moreItem(item)->trigger();
    const QStringList lines = control<UniText>(*window, u"txt_%1"_s.arg(item))->Text().split(u'\n');
    QCOMPARE(lines.size(), 102);
    QCOMPARE(lines.first(), u"[Index=0]\t"_s + window->kiv().call("GetString", {0, item}).toString());
    QVERIFY(lines.last().startsWith(u"[Index=101]\t"_s));
    QVERIFY(m_boxes.isEmpty());
}

void TestMainWindow::editMenuItemAlternates()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    if (!window->kiv().has("MenuLetCaptionW"))
        QSKIP("the component has no menu captions yet");
    QAction *item = window->moreItem(6);
    const QString chinese = window->kiv().call("GetString", {802, 1}).toString();
    item->trigger();
    QCOMPARE(item->text(), chinese);
    QVERIFY(!item->icon().isNull());
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.last().style, 64);
    QCOMPARE(m_boxes.last().text, u"Done the caption have change from 'Edit this menu item' to: "_s + chinese);
    item->trigger();
    QCOMPARE(item->text(), u"Edit this menu item"_s);
    QVERIFY(item->icon().isNull());
    QCOMPARE(m_boxes.last().text, u"The menu item caption is back to 'Edit this menu item' and the flag is removed."_s);
    item->trigger();
    QCOMPARE(item->text(), chinese);
}

void TestMainWindow::speechSamplesCycle()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    const QString title = window->kiv().get("Title").toString();
    const std::pair<const char *, int> samples[] = {
        {"Swedish", 801}, {"Japanese", 803}, {"Arabic", 804}, {"Chinese", 802}, {"Swedish", 801},
    };
    for (const auto &[name, text] : samples) {
        window->moreItem(13)->trigger();
        QCOMPARE(control<UniLabel>(*window, u"lbl_1"_s)->Caption(),
                 title + u" is now speaking "_s + QString::fromLatin1(name) + u". "_s
                     + window->kiv().call("GetString", {text, 1}).toString());
        QVERIFY(window->speechStarted());
    }
    QCOMPARE(window->ttsSampleIndex(), 1);
}

void TestMainWindow::speakingSelectsTheWord_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QString>("other");
    QTest::newRow("original text") << 9 << u"txt_0"_s << u"txt_1"_s;
    QTest::newRow("translated text") << 10 << u"txt_1"_s << u"txt_0"_s;
}

void TestMainWindow::speakingSelectsTheWord()
{
    QFETCH(int, item);
    QFETCH(QString, spoken);
    QFETCH(QString, other);
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    if (!window->kiv().get("SpeakAvailable").toBool())
        QSKIP("no voice on this machine");
    // Both boxes hold a text, different in each, so that a word selected in the wrong box or
    // at the wrong place shows.
    const QString text = u"Seven green apples fell down slowly."_s;
    control<UniText>(*window, spoken)->setText(text);
    control<UniText>(*window, other)->setText(u"Nothing here is read aloud today."_s);
    QSignalSpy words(window->component(), SIGNAL(WhileSpeaking(int, int)));
    window->moreItem(item)->trigger();
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
    QTRY_VERIFY_WITH_TIMEOUT(words.size() >= 3, 15000);
    window->moreItem(12)->trigger(); // stop
    // The box read aloud has the focus and its selection is the last word heard.
    const QList<QVariant> last = words.last();
    const QString word = text.mid(last.at(0).toInt(), last.at(1).toInt());
    QVERIFY(!word.isEmpty());
    QCOMPARE(control<UniText>(*window, spoken)->SelText(), word);
    QVERIFY(control<UniText>(*window, other)->SelText().isEmpty());
    QVERIFY(QStringList({u"Seven"_s, u"green"_s, u"apples"_s, u"fell"_s, u"down"_s, u"slowly"_s}).contains(word));
}

void TestMainWindow::speechWatchSetsTheSpeechItems()
{
    // The speech items follow the boxes and the voice once the watch runs; the voice's
    // synthesiser starts behind the component, and the watch must find speech available.
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    frmU &w = *window;
    for (int item : {9, 10, 11, 12})
        w.moreItem(item)->setEnabled(false);
    control<UniText>(w, u"txt_0"_s)->setText(u"Something to read."_s);
    control<UniText>(w, u"txt_1"_s)->setText(QString());
    w.speechTimer()->start();
    QTRY_VERIFY(w.moreItem(9)->isEnabled());
    QVERIFY(w.kiv().get("SpeakAvailable").toBool());
    QVERIFY(!w.moreItem(10)->isEnabled());
    QVERIFY(!w.moreItem(11)->isEnabled());
    QVERIFY(!w.moreItem(12)->isEnabled());
    // While the voice speaks, pausing and stopping can be chosen.
    w.moreItem(9)->trigger();
    QVERIFY2(m_boxes.isEmpty(), qPrintable(m_boxes.value(0).text));
    QTRY_VERIFY_WITH_TIMEOUT(w.moreItem(11)->isEnabled() && w.moreItem(12)->isEnabled(), 15000);
    w.moreItem(12)->trigger();
    QTRY_VERIFY(!w.moreItem(11)->isEnabled() && !w.moreItem(12)->isEnabled());
}

void TestMainWindow::onlineSpeechEndIsReported()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    frmU &w = *window;
    // The speech watch runs once a translation has ended.
    control<UniText>(w, u"txt_0"_s)->setText(u"Good morning."_s);
    control<QPushButton>(w, u"cmd_1"_s)->click();
    QVERIFY(w.speechTimer()->isActive());

    window->moreItem(13)->trigger();
    QVERIFY(w.speechStarted());
    QVERIFY2(w.kiv().get("TTS_IsPlaying").toBool(), qPrintable(w.kiv().lastError()));
    // While the sample is heard the speaking picture shows; when it has ended the status line
    // says so.
    QTRY_VERIFY_WITH_TIMEOUT(control<QLabel>(w, u"img_5"_s)->isVisibleTo(&w), 2000);
    const QString title = w.kiv().get("Title").toString();
    QTRY_COMPARE_WITH_TIMEOUT(control<UniLabel>(w, u"lbl_1"_s)->Caption(), title + u" have stop speaking."_s, 30000);
    QVERIFY(!w.speechStarted());
    QTRY_VERIFY_WITH_TIMEOUT(!control<QLabel>(w, u"img_5"_s)->isVisibleTo(&w), 2000);
}

void TestMainWindow::translationModes()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    ComponentHandle &kiv = window->kiv();
    QVERIFY(kiv.get("TranslateModeAsync").toBool());
    window->moreItem(15)->trigger();
    QVERIFY(window->moreItem(15)->isChecked());
    QVERIFY(!kiv.get("TranslateModeAsync").toBool());
    window->moreItem(15)->trigger();
    QVERIFY(kiv.get("TranslateModeAsync").toBool());

    window->moreItem(16)->trigger();
    QVERIFY(kiv.get("TranslateModeGT").toBool());
    QCOMPARE(window->listType(), 2);
    const int translateList = kiv.call("LanguageCount", {2}).toInt();
    QCOMPARE(translateList, 57);
    for (const QString &name : {u"cmb_0"_s, u"cmb_1"_s, u"cmb_2"_s, u"cmb_3"_s})
        QCOMPARE(control<ucComboBoxEx>(*window, name)->count(), translateList + 1);
    QCOMPARE(control<ucComboBoxEx>(*window, u"cmb_4"_s)->count(), 107);
    QCOMPARE(control<ucComboBoxEx>(*window, u"cmb_5"_s)->count(), 39);
    window->moreItem(16)->trigger();
    QCOMPARE(window->listType(), 0);
    QCOMPARE(control<ucComboBoxEx>(*window, u"cmb_0"_s)->count(), 53);
}

void TestMainWindow::quickTranslation()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    frmU &w = *window;
    // TTS off; the target is a row of the whole catalogue (the picker starts at row 1).
    control<QCheckBox>(w, u"chk_2"_s)->click();
    QVERIFY(!control<QCheckBox>(w, u"chk_2"_s)->isChecked());
    const int rows = w.kiv().call("LanguageCount", {1}).toInt();
    int spanish = -1;
    for (int i = 1; i <= rows && spanish < 0; ++i)
        if (w.kiv().call("Language", {i, 3, 1}).toString() == u"es"_s)
            spanish = i - 1;
    control<ucComboBoxEx>(w, u"cmb_4"_s)->setListIndex(spanish);
    control<UniText>(w, u"txt_2"_s)->setText(u"The weather is nice today."_s);
    control<QPushButton>(w, u"cmd_4"_s)->click();
    QCOMPARE(control<QPushButton>(w, u"cmd_4"_s)->text(), u"Translate"_s);
    QVERIFY(!w.isBusy());
    QVERIFY(!w.lastFailed());
    QVERIFY(!control<UniLabel>(w, u"lbl_19"_s)->Caption().isEmpty());
    // The result in an information box (the component's final message comes before it).
    QVERIFY(!m_boxes.isEmpty());
    QCOMPARE(m_boxes.last().text, u"THE WEATHER IS NICE TODAY."_s);
    QCOMPARE(m_boxes.last().style, 64);
}

void TestMainWindow::fileMenu()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    QObject *platform = m_library->platform();
    // Open: a UTF-16 file with its mark becomes the text to translate.
    const QString path = m_home->filePath(u"source.txt"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    file.write(encoder.encode(u"Привет, 世界"_s));
    file.close();
    QMetaObject::invokeMethod(platform, "setDialogAnswers", Q_ARG(QStringList, QStringList{path}));
    window->fileItem(1)->trigger();
    QCOMPARE(control<UniText>(*window, u"txt_0"_s)->Text(), u"Привет, 世界"_s);

    // Save: the translation box into a file, UTF-8 with its mark.
    control<UniText>(*window, u"txt_1"_s)->setText(u"¡Hola!"_s);
    const QString saved = m_home->filePath(u"saved.txt"_s);
    QMetaObject::invokeMethod(platform, "setDialogAnswers", Q_ARG(QStringList, QStringList{saved}));
    window->fileItem(2)->trigger();
    QFile result(saved);
    QVERIFY(result.open(QIODevice::ReadOnly));
    QCOMPARE(result.readAll(), QByteArray("\xEF\xBB\xBF") + u"¡Hola!"_s.toUtf8());

    // Folder: a cancelled dialog is reported as such.
    m_boxes.clear();
    QMetaObject::invokeMethod(platform, "setDialogAnswers", Q_ARG(QStringList, QStringList{QString()}));
    window->fileItem(3)->trigger();
    QCOMPARE(m_boxes.size(), 1);
    QCOMPARE(m_boxes.last().text, u"No folder selected."_s);
    QMetaObject::invokeMethod(platform, "setDialogAnswers", Q_ARG(QStringList, QStringList{m_home->path()}));
    window->fileItem(3)->trigger();
    QCOMPARE(m_boxes.last().text, u"You did select the folder: "_s + m_home->path());
}

void TestMainWindow::closingDuringTranslationWaitsForIt()
{
    LocalService stalled({u"--engine"_s, u"echo"_s, u"--faults"_s, u"stall"_s}); // no answer ever comes
    QVERIFY(stalled.isRunning());
    stalled.exportAddress();
    const auto restore = qScopeGuard([this] { m_service->exportAddress(); });
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    frmU &w = *window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    control<ucComboBoxEx>(w, u"cmb_0"_s)->setListIndex(pairIndex(w, u"en"_s));
    control<ucComboBoxEx>(w, u"cmb_1"_s)->setListIndex(pairIndex(w, u"es"_s));
    control<UniText>(w, u"txt_0"_s)->setText(u"Closed before it is done."_s);
    bool refused = false;
    QTimer::singleShot(300, &w, [&] { refused = !w.close() && w.isVisible(); });
    control<QPushButton>(w, u"cmd_1"_s)->click();
    // The close waited for the command; the job was cancelled, and the window closes now.
    QVERIFY(refused);
    QVERIFY(!w.kiv().get("IsTranslating").toBool());
    QTRY_VERIFY(!w.isVisible());
}

void TestMainWindow::numberPattern_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << u"0"_s;
    QTest::newRow("below a thousand") << qint64(999) << u"999"_s;
    QTest::newRow("thousand") << qint64(1000) << u"1 000"_s;
    QTest::newRow("leading zeros of the group") << qint64(12005) << u"12 005"_s;
    QTest::newRow("millions keep one space") << qint64(1234567) << u"1234 567"_s;
}

void TestMainWindow::numberPattern()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(frmU::groupedNumber(value), text);
}

int main(int argc, char *argv[])
{
    // A locale whose language no list of the component names.
    qputenv("LC_ALL", "ii_CN.UTF-8");
    qputenv("LANG", "ii_CN.UTF-8");
    QApplication app(argc, argv);
    TestMainWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_main_window.moc"
