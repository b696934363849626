// The download window against the real component and the local service (offscreen, message
// boxes and dialogs scripted): queuing with the design settings, rows that stay addressed by
// download index whatever the sorting, the time and status columns, edits written back into a
// running download, the save dialog, the bound of 50 downloads and closing.

#include "component_handle.h"
#include "component_library.h"
#include "event_relay.h"
#include "frmd.h"
#include "local_service.h"
#include "lynx_grid.h"

#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLabel>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

enum Column { ColId = 0, ColUrl = 1, ColTarget = 2, ColStart = 6, ColStop = 7, ColBackup = 12, ColStatus = 14, ColProgress = 15 };
const QRegularExpression clockTime(u"^\\d\\d:\\d\\d:\\d\\d$"_s);

} // namespace

class TestDownloadWindow : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void readOptions_data();
    void readOptions();
    void downloadWithDesignSettings();
    void rowsFollowDownloadIndexes();
    void runningThenInterrupted();
    void targetTypedIntoRunningRow();
    void notShownNormally_data();
    void notShownNormally();
    void saveAs_data();
    void saveAs();
    void boundOfFifty();
    void newRowBecomesCurrent();
    void endOfBatchShownAtOnce();
    void closingHides();

private:
    std::unique_ptr<frmD> makeWindow();
    QPushButton *command(frmD &window, int i) { return window.findChild<QPushButton *>(u"cmd_%1"_s.arg(i)); }
    QCheckBox *box(frmD &window, int i) { return window.findChild<QCheckBox *>(u"chk_%1"_s.arg(i)); }
    QLineEdit *line(frmD &window, int i) { return window.findChild<QLineEdit *>(u"txt_%1"_s.arg(i)); }

    std::unique_ptr<LocalService> m_service;
    std::unique_ptr<QTemporaryDir> m_home;
    std::unique_ptr<ComponentLibrary> m_library;
    QObject *m_platform = nullptr;
    // The main window's side: its component (texts, title) and the window itself.
    std::unique_ptr<QWidget> m_main;
    QWidget *m_mainComponent = nullptr;
    std::unique_ptr<ComponentHandle> m_mainKiv;
};

void TestDownloadWindow::initTestCase()
{
    m_service = std::make_unique<LocalService>(QStringList{u"--engine"_s, u"echo"_s});
    QVERIFY2(m_service->isRunning(), qPrintable(m_service->errorString()));
    m_service->exportAddress();
    m_library = std::make_unique<ComponentLibrary>(u"Parlon.Kiv"_s);
    QVERIFY2(m_library->isLoaded(), qPrintable(m_library->errorString()));
    m_platform = m_library->platform();
    QVERIFY(m_platform);
}

void TestDownloadWindow::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    qputenv("PARLON_HOME", m_home->path().toUtf8());
    m_main = std::make_unique<QWidget>();
    m_mainComponent = m_library->create(m_main.get());
    QVERIFY(m_mainComponent);
    m_mainKiv = std::make_unique<ComponentHandle>(m_mainComponent);
    m_main->show();
}

void TestDownloadWindow::cleanup()
{
    m_mainKiv.reset();
    m_main.reset();
    m_home.reset();
}

std::unique_ptr<frmD> TestDownloadWindow::makeWindow()
{
    auto window = std::make_unique<frmD>(m_mainKiv.get(), m_main.get());
    if (window->isValid()) {
        window->kiv().set("SilentMode", true);
        window->show();
    }
    return window;
}

void TestDownloadWindow::readOptions_data()
{
    QTest::addColumn<QList<int>>("ticked");
    QTest::addColumn<int>("asyncMode");
    QTest::newRow("design settings") << QList<int>{2} << 16;
    QTest::newRow("none") << QList<int>{} << 0;
    QTest::newRow("synchronous and offline") << QList<int>{0, 1} << 9;
    QTest::newRow("all read options") << QList<int>{0, 1, 2, 3, 4} << 1 + 8 + 16 + 512 + 524288;
}

// The ticked read options add up to the reading mode of the next download.
void TestDownloadWindow::readOptions()
{
    QFETCH(QList<int>, ticked);
    QFETCH(int, asyncMode);
    const auto window = makeWindow();
    QVERIFY2(window->isValid(), qPrintable(window->errorString()));
    if (ticked != QList<int>{2}) {
        for (int i = 0; i < 5; ++i)
            box(*window, i)->setChecked(ticked.contains(i));
    }
    QCOMPARE(window->readOptions(), asyncMode);
}

void TestDownloadWindow::downloadWithDesignSettings()
{
    const auto window = makeWindow();
    QVERIFY2(window->isValid(), qPrintable(window->errorString()));
    QCOMPARE(window->windowTitle(), u"File Download demo  --> "_s + m_mainKiv->get("Title").toString());
    const QString picture = frmD::sampleAddresses().at(0);
    QCOMPARE(line(*window, 0)->text(), picture);
    QVERIFY(!command(*window, 1)->isEnabled());
    QVERIFY(!command(*window, 4)->isEnabled());

    // The row shows its ID and address as soon as the command returns, before any event of
    // the download has been handled.
    ComponentHandle events(window->kiv().component());
    int details = 0;
    events.on("DownloadDetails", [&](const ComponentHandle::EventArgs &) { ++details; });
    LynxGrid *grid = window->grid();
    bool rowBeforeEvents = false;
    connect(grid->view()->model(), &QAbstractItemModel::rowsInserted, this, [&] {
        rowBeforeEvents = details == 0 && grid->CellText(0, ColId) == u"1"_s;
    });
    command(*window, 0)->click();
    QVERIFY(rowBeforeEvents);
    QCOMPARE(grid->Rows(), 1);
    QCOMPARE(grid->CellText(0, ColUrl), picture);

    QTRY_COMPARE(grid->CellText(0, ColStatus), m_mainKiv->call("GetString", {78}).toString());
    QCOMPARE(grid->CellText(0, ColProgress), u"100%"_s);
    // Of the per-file options only the backup was asked for.
    for (int col = 8; col <= 13; ++col)
        QCOMPARE(grid->CellValue(0, col).toBool(), col == ColBackup);
    QVERIFY(!grid->CellText(0, ColTarget).isEmpty());
    QVERIFY(QFileInfo::exists(grid->CellText(0, ColTarget)));
    // Finished: clock times under Start and Stop, locked, grey, never updated again.
    QVERIFY2(clockTime.match(grid->CellText(0, ColStart)).hasMatch(), qPrintable(grid->CellText(0, ColStart)));
    QVERIFY2(clockTime.match(grid->CellText(0, ColStop)).hasMatch(), qPrintable(grid->CellText(0, ColStop)));
    QVERIFY(grid->RowLocked(0));
    QVERIFY(window->rowFinished(0));
    QCOMPARE(grid->cellBackColor(0, ColTarget), QColor(0xE0, 0xE0, 0xE0));
    QCOMPARE(grid->cellBackColor(0, ColStatus), QColor(161, 213, 47));
    QTRY_VERIFY(command(*window, 4)->isEnabled());
    QVERIFY(window->totalBytesDone() > 40000);
    QCOMPARE(window->findChild<QLabel *>(u"lbl_13"_s)->text(), u"1"_s);
    QCOMPARE(window->findChild<QLabel *>(u"lbl_15"_s)->text(), u"1"_s);
}

// Download i is row i - 1 whatever column the user sorts by, and again after a reset.
void TestDownloadWindow::rowsFollowDownloadIndexes()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    LynxGrid *grid = window->grid();
    const QStringList samples = frmD::sampleAddresses();
    // Sorted by address, descending: the picture comes first on the screen, not in the grid.
    grid->view()->sortByColumn(ColUrl, Qt::DescendingOrder);
    for (int i = 0; i < 3; ++i) {
        line(*window, 0)->setText(samples.at(i == 1 ? 1 : 0));
        command(*window, 0)->click();
        QTRY_VERIFY_WITH_TIMEOUT(grid->RowLocked(i), 20000);
    }
    for (int row = 0; row < 3; ++row)
        QCOMPARE(grid->CellText(row, ColId), QString::number(row + 1));
    QCOMPARE(grid->CellText(1, ColUrl), samples.at(1));
    // The view shows the archive last, though it is download 2.
    const QAbstractItemModel *shown = grid->view()->model();
    QCOMPARE(shown->index(2, ColUrl).data().toString(), samples.at(1));

    QTRY_VERIFY(command(*window, 4)->isEnabled());
    command(*window, 4)->click();
    QCOMPARE(grid->Rows(), 0);
    QCOMPARE(window->totalBytesDone(), 0.0);
    command(*window, 0)->click();
    QCOMPARE(grid->CellText(0, ColId), u"1"_s);
    QTRY_VERIFY(grid->RowLocked(0));
    QCOMPARE(grid->CellText(0, ColId), u"1"_s);
}

// While running, Start counts the time spent and Stop the time left; an interrupted download
// shows "??:??:??" under Stop and its row is locked.
void TestDownloadWindow::runningThenInterrupted()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    LynxGrid *grid = window->grid();
    const QString downloadingText = m_mainKiv->call("GetString", {63}).toString();
    line(*window, 0)->setText(frmD::sampleAddresses().at(3));
    command(*window, 0)->click();
    QTRY_COMPARE_WITH_TIMEOUT(grid->CellText(0, ColStatus), downloadingText, 20000);
    QVERIFY(window->progressShown());
    QVERIFY(command(*window, 1)->isEnabled());
    QVERIFY(!command(*window, 4)->isEnabled());
    QVERIFY(!grid->RowLocked(0));
    QCOMPARE(grid->cellBackColor(0, ColTarget), QColor(161, 213, 47));
    // Durations, not clock times: they are what FormatSecToHMS makes of them.
    const QString start = grid->CellText(0, ColStart);
    const QString stop = grid->CellText(0, ColStop);
    QVERIFY2(!start.isEmpty() && stop != u"??:??:??"_s, qPrintable(start + u" / "_s + stop));

    // The row's Stop button cancels it.
    QSignalSpy finished(window->kiv().component(), SIGNAL(DownloadComplete(QString*,QString*,QString*,int*,int*,int*,int*,QByteArray*)));
    window->grdCellButtonClick(0, 16);
    QTRY_COMPARE_WITH_TIMEOUT(grid->CellText(0, ColStatus), m_mainKiv->call("GetString", {74}).toString(), 20000);
    QCOMPARE(grid->CellText(0, ColStop), u"??:??:??"_s);
    QVERIFY(grid->RowLocked(0));
    QTRY_VERIFY(!window->progressShown());
    QTRY_VERIFY(command(*window, 4)->isEnabled());
    QVERIFY(!command(*window, 1)->isEnabled());
    QCOMPARE(window->findChild<QLabel *>(u"lbl_14"_s)->text(), u"1"_s);
}

// In edit mode a target typed into a running row becomes the download's target.
void TestDownloadWindow::targetTypedIntoRunningRow()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    LynxGrid *grid = window->grid();
    // What the component's record holds after each event, the window's writes included.
    ComponentHandle events(window->kiv().component());
    QString recordTarget;
    events.on("DownloadDetails", [&](const ComponentHandle::EventArgs &e) {
        if (e.value(0).toInt() == 1)
            recordTarget = e.value(4).toString();
    });
    line(*window, 0)->setText(frmD::sampleAddresses().at(3));
    command(*window, 0)->click();
    QTRY_VERIFY_WITH_TIMEOUT(window->rowSeen(0), 20000);
    QVERIFY(!grid->RowLocked(0));
    const QString typed = m_home->filePath(u"typed target.bin"_s);
    QVERIFY(grid->view()->model()->setData(grid->view()->model()->index(0, ColTarget), typed, Qt::EditRole));
    QTRY_COMPARE_WITH_TIMEOUT(recordTarget, typed, 20000);
    QCOMPARE(grid->CellText(0, ColTarget), typed);
    command(*window, 2)->click();
    QTRY_VERIFY_WITH_TIMEOUT(grid->RowLocked(0), 20000);
    QCOMPARE(grid->cellBackColor(0, ColTarget), QColor(0xE0, 0xE0, 0xE0));
}

void TestDownloadWindow::notShownNormally_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("minimised") << Qt::WindowMinimized;
    QTest::newRow("maximised") << Qt::WindowMaximized;
}

// While the window is not in its normal state, a row changes only when its download completes
// or is interrupted: the reports of a running download leave it as the Download command made it.
void TestDownloadWindow::notShownNormally()
{
    QFETCH(Qt::WindowState, state);
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    window->setWindowState(state);
    LynxGrid *grid = window->grid();
    ComponentHandle events(window->kiv().component());
    int runningReports = 0;
    events.on("DownloadDetails", [&](const ComponentHandle::EventArgs &e) {
        if (e.value(0).toInt() == 1 && e.value(2).toInt() == 1)
            ++runningReports;
    });
    line(*window, 0)->setText(frmD::sampleAddresses().at(3));
    command(*window, 0)->click();
    QTRY_VERIFY_WITH_TIMEOUT(runningReports >= 2, 20000);
    QCoreApplication::processEvents();
    QVERIFY(!window->rowSeen(0));
    QCOMPARE(grid->CellText(0, ColStatus), QString());
    QCOMPARE(grid->CellText(0, ColTarget), QString());
    QVERIFY(!grid->RowLocked(0));

    command(*window, 2)->click();
    QTRY_COMPARE_WITH_TIMEOUT(grid->CellText(0, ColStatus), m_mainKiv->call("GetString", {74}).toString(), 20000);
    QVERIFY(window->rowSeen(0));
    QVERIFY(grid->RowLocked(0));
    QCOMPARE(grid->CellText(0, ColStop), u"??:??:??"_s);
}

void TestDownloadWindow::saveAs_data()
{
    QTest::addColumn<QString>("answer");
    QTest::newRow("cancelled") << QString();
    QTest::newRow("chosen") << u"/tmp/chosen picture.jpg"_s;
}

void TestDownloadWindow::saveAs()
{
    QFETCH(QString, answer);
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    QString title;
    EventRelay relay(m_platform, [&](const QByteArray &name, const QList<QByteArray> &, const QVariantList &args) {
        if (name == "dialogShown")
            title = args.value(1).toString();
    });
    line(*window, 1)->setText(u"earlier target"_s);
    QMetaObject::invokeMethod(m_platform, "setDialogAnswers", Q_ARG(QStringList, QStringList{answer}));
    command(*window, 3)->click();
    QCOMPARE(line(*window, 1)->text(), answer);
    QCOMPARE(title, m_mainKiv->call("GetString", {64}).toString());
}

// After the 50th download the Download button stays disabled, a reset included. The window
// shows the events' state at its own pace: once the batch is over, every row shows its final
// state all the same.
void TestDownloadWindow::boundOfFifty()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    QPushButton *download = command(*window, 0);
    for (int i = 1; i <= 50; ++i) {
        QVERIFY2(download->isEnabled(), qPrintable(QString::number(i)));
        download->click();
    }
    QVERIFY(!download->isEnabled());
    LynxGrid *grid = window->grid();
    QCOMPARE(grid->Rows(), 50);
    QTRY_VERIFY_WITH_TIMEOUT(command(*window, 4)->isEnabled(), 60000);
    const QString complete = m_mainKiv->call("GetString", {78}).toString();
    for (int row = 0; row < 50; ++row) {
        QVERIFY2(grid->RowLocked(row), qPrintable(QString::number(row)));
        QCOMPARE(grid->CellText(row, ColStatus), complete);
        QCOMPARE(grid->CellValue(row, ColProgress), QVariant(100));
        QCOMPARE(grid->CellText(row, ColProgress), u"100%"_s);
        QVERIFY2(clockTime.match(grid->CellText(row, ColStop)).hasMatch(), qPrintable(grid->CellText(row, ColStop)));
    }
    QCOMPARE(window->findChild<QLabel *>(u"lbl_13"_s)->text(), u"50"_s);
    QCOMPARE(window->findChild<QLabel *>(u"lbl_11"_s)->text(), u"0"_s);
    QCOMPARE(window->findChild<QLabel *>(u"lbl_12"_s)->text(), u"0"_s);
    QVERIFY(!window->progressShown());
    command(*window, 4)->click();
    QCOMPARE(window->grid()->Rows(), 0);
    QVERIFY(!download->isEnabled());
}

// The newest row becomes the current one, scrolled into view; a row the user makes current
// meanwhile stays so.
void TestDownloadWindow::newRowBecomesCurrent()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    LynxGrid *grid = window->grid();
    QTableView *view = grid->view();
    for (int i = 0; i < 12; ++i)
        command(*window, 0)->click();
    QTRY_COMPARE(grid->Row(), 11);
    const QRect newest = view->visualRect(view->currentIndex());
    QVERIFY(view->viewport()->rect().contains(newest));

    command(*window, 0)->click();
    view->setCurrentIndex(view->model()->index(0, 0));
    QTRY_VERIFY_WITH_TIMEOUT(command(*window, 4)->isEnabled(), 60000);
    QCOMPARE(grid->Row(), 0);
}

// The end of a batch is shown within a few turns of the event loop after the last download
// ends, not at the window's repaint pace.
void TestDownloadWindow::endOfBatchShownAtOnce()
{
    const auto window = makeWindow();
    QVERIFY(window->isValid());
    LynxGrid *grid = window->grid();
    // Handlers connected after the window's run after its own.
    ComponentHandle events(window->kiv().component());
    bool batchOver = false;
    events.on("DownloadComplete", [&](const ComponentHandle::EventArgs &) {
        batchOver = window->kiv().get("DowloadCountInQueue").toInt() + window->kiv().get("DowloadCountDownloading").toInt() == 0;
    });
    constexpr int Downloads = 3;
    for (int i = 0; i < Downloads; ++i)
        command(*window, 0)->click();
    const QDeadlineTimer deadline(60000);
    while (!batchOver && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    QVERIFY(batchOver);
    for (int turn = 0; turn < 4; ++turn)
        QCoreApplication::processEvents();
    const QString complete = m_mainKiv->call("GetString", {78}).toString();
    for (int row = 0; row < Downloads; ++row)
        QCOMPARE(grid->CellText(row, ColStatus), complete);
}

void TestDownloadWindow::closingHides()
{
    auto window = makeWindow();
    QVERIFY(window->isValid());
    QPointer<frmD> guard(window.get());
    QVERIFY(!window->close());
    QVERIFY(guard);
    QVERIFY(window->isHidden());
    // With the main window gone from the screen the program is ending: the close goes ahead.
    window->show();
    m_main->hide();
    QVERIFY(window->close());
}

QTEST_MAIN(TestDownloadWindow)
#include "tst_download_window.moc"
