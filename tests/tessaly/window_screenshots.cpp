// Drives the windows that the main window's More menu opens, offscreen against a local service
// of its own, and writes pictures of them for a person to look at:
//   tessaly-window-screenshots [FOLDER]      (default: ./screenshots)
// 6-downloads.png (one finished, one running and one interrupted download),
// 7-unicode-29233.png and 8-unicode-hebrew.png (the Unicode tools window at code 29233 and at
// the block "Hebrew"), 9-form-demo-spanish.png (the form demo in Spanish, its language menu
// open).

#include "combo_box_ex.h"
#include "component_handle.h"
#include "frmd.h"
#include "frmt.h"
#include "frmu.h"
#include "frmuni.h"
#include "screenshot_session.h"
#include "lynx_grid.h"
#include "tool_windows.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTableView>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Boxes, dialogs and the shell are scripted: the pictures open no editor or browser.
    qputenv("PARLON_PLATFORM", "scripted");
    QApplication app(argc, argv);
    ScreenshotSession session(argc, argv);
    if (!session.isReady())
        return 1;

    frmU main;
    if (!main.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(main.errorString()));
        return 1;
    }
    installToolWindows(main);
    main.kiv().set("HaveAcceptGoogleTerms", true);
    main.kiv().set("SilentMode", true);
    main.move(40, 40);
    main.show();
    settle(300);
    bool ok = true;

    // Downloads: the picture finishes, a missing file is interrupted, the service pack runs.
    main.mnuOClick(19);
    auto *downloads = qobject_cast<frmD *>(main.toolWindow(frmU::ToolWindow::Downloader));
    if (!downloads) {
        std::fprintf(stderr, "the download window did not open\n");
        return 1;
    }
    downloads->kiv().set("SilentMode", true);
    downloads->move(20, 20);
    downloads->resize(1100, 620);
    LynxGrid *grid = downloads->grid();
    auto *address = downloads->findChild<QLineEdit *>(u"txt_0"_s);
    auto *download = downloads->findChild<QPushButton *>(u"cmd_0"_s);
    const QStringList samples = frmD::sampleAddresses();
    download->click();
    waitFor([&] { return grid->RowLocked(0); }, 20000);
    address->setText(session.service().address() + u"/samples/missing.bin"_s);
    download->click();
    waitFor([&] { return grid->RowLocked(1); }, 20000);
    // The service pack goes fast over the loopback: its picture is taken while the window
    // handles the first report of it running, after the window has shown that report.
    QImage running;
    ComponentHandle events(downloads->kiv().component());
    events.on("DownloadDetails", [&](const ComponentHandle::EventArgs &e) {
        if (running.isNull() && e.value(0).toInt() == 3 && e.value(2).toInt() == 1 && e.value(6).toInt() > 20000000) {
            grid->view()->clearSelection();
            running = picture(downloads);
        }
    });
    address->setText(samples.at(3));
    download->click();
    waitFor([&] { return !running.isNull(); }, 30000);
    ok = session.save(running, u"6-downloads.png"_s) && ok;
    downloads->findChild<QPushButton *>(u"cmd_2"_s)->click();
    waitFor([&] { return grid->RowLocked(2); }, 20000);
    downloads->close();

    // The Unicode tools window at its first character, then at the block "Hebrew".
    main.mnuOClick(20);
    auto *unicode = qobject_cast<frmUni *>(main.toolWindow(frmU::ToolWindow::UnicodeTools));
    if (!unicode) {
        std::fprintf(stderr, "the Unicode tools window did not open\n");
        return 1;
    }
    unicode->move(20, 20);
    settle(800);
    ok = session.save(picture(unicode), u"7-unicode-29233.png"_s) && ok;
    auto *blocks = unicode->findChild<ucComboBoxEx *>(u"cmb_1"_s);
    blocks->setListIndex(blocks->findText(u"Hebrew"_s));
    unicode->cmbClick(1);
    settle(800);
    ok = session.save(picture(unicode), u"8-unicode-hebrew.png"_s) && ok;
    unicode->close();

    // The form demo in Spanish, with its language menu open.
    main.mnuOClick(18);
    auto *demo = qobject_cast<frmT *>(main.toolWindow(frmU::ToolWindow::FormDemo));
    if (!demo) {
        std::fprintf(stderr, "the form demo did not open\n");
        return 1;
    }
    demo->move(20, 20);
    if (!main.kiv().has("TranslateForm"))
        std::fprintf(stderr, "the component does not translate windows yet: the form demo stays in English\n");
    for (int k = 0; demo->languageItem(k); ++k) {
        if (demo->languageItem(k)->text() == u"Spanish"_s) {
            demo->mnuPClick(k);
            break;
        }
    }
    settle(600);
    QMenu *standard = demo->menuBar()->findChild<QMenu *>(u"mnuM"_s);
    standard->popup(demo->mapToGlobal(QPoint(10, demo->menuBar()->height())));
    settle(300);
    QMenu *languages = demo->languageMenu();
    standard->setActiveAction(languages->menuAction());
    languages->popup(standard->mapToGlobal(standard->actionGeometry(languages->menuAction()).topRight()));
    settle(300);
    ok = session.save(picture(demo, {standard, languages}), u"9-form-demo-spanish.png"_s) && ok;
    languages->hide();
    standard->hide();

    main.close();
    return ok ? 0 : 1;
}
