// Drives the main window offscreen against a local service of its own and writes pictures
// of it, for a person to look at:
//   tessaly-screenshots [FOLDER]      (default: ./screenshots)
// 1-startup.png, 2-translated.png (the subtitle sample from English to Spanish),
// 3-more-menu.png (the More menu with its flags and pictures), 4-enum-submenu.png (the
// "All valid language Enum" submenu), 5-spanish-interface.png (interface language Spanish).

#include "combo_box_ex.h"
#include "component_handle.h"
#include "frmu.h"
#include "screenshot_session.h"
#include "tool_windows.h"
#include "unitext.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QIcon>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// The entry of a language list with this code.
int entryOf(ComponentHandle &kiv, const QString &code, int list)
{
    const int count = kiv.call("LanguageCount", {list}).toInt();
    for (int i = 1; i <= count; ++i)
        if (kiv.call("Language", {i, 3, list}).toString() == code)
            return i;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // An offscreen screen the size of a desktop monitor, so that the long language submenu
    // opens beside the More menu as it would there.
    QTemporaryDir screenConfig;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        const QString config = screenConfig.filePath(u"screen.json"_s);
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)
            && file.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1600, "height": 1440,
                               "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})") > 0) {
            file.close();
            qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.toLocal8Bit());
        } else {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
    }
    // Nobody is there to answer the component's message boxes, even on a real display.
    if (qEnvironmentVariableIsEmpty("PARLON_PLATFORM"))
        qputenv("PARLON_PLATFORM", "scripted");
    QApplication app(argc, argv);
    ScreenshotSession session(argc, argv);
    if (!session.isReady())
        return 1;
    const QString sourceRoot = QString::fromUtf8(TESSALY_SOURCE_ROOT);

    frmU window;
    if (!window.isValid()) {
        std::fprintf(stderr, "%s\n", qPrintable(window.errorString()));
        return 1;
    }
    // The demonstration windows of the More menu, as the program gives them.
    installToolWindows(window);
    // The pictures show the window as a user sees it after agreeing to the terms of use.
    window.kiv().set("HaveAcceptGoogleTerms", true);
    window.move(40, 40);
    window.show();
    settle();
    bool ok = session.save(picture(&window), u"1-startup.png"_s);

    ComponentHandle &kiv = window.kiv();
    auto *source = window.findChild<ucComboBoxEx *>(u"cmb_0"_s);
    auto *target = window.findChild<ucComboBoxEx *>(u"cmb_1"_s);
    source->setListIndex(entryOf(kiv, u"en"_s, window.listType()));
    target->setListIndex(entryOf(kiv, u"es"_s, window.listType()));
    auto *text = window.findChild<UniText *>(u"txt_0"_s);
    if (!text->LoadFile(sourceRoot + u"/data/demo/sample.srt"_s, 65001))
        std::fprintf(stderr, "the subtitle sample could not be read\n");
    window.findChild<QPushButton *>(u"cmd_1"_s)->click();
    settle();
    ok = session.save(picture(&window), u"2-translated.png"_s) && ok;

    QMenu *more = window.moreMenu();
    more->popup(window.mapToGlobal(QPoint(60, window.menuBar()->height())));
    settle();
    ok = session.save(picture(&window, {more}), u"3-more-menu.png"_s) && ok;

    QMenu *all = window.languageMenu(1);
    const QRect item = more->actionGeometry(all->menuAction());
    more->setActiveAction(all->menuAction());
    all->popup(more->mapToGlobal(item.topRight()));
    settle();
    ok = session.save(picture(&window, {more, all}), u"4-enum-submenu.png"_s) && ok;
    all->hide();
    more->hide();

    auto *interfacePicker = window.findChild<ucComboBoxEx *>(u"cmb_2"_s);
    interfacePicker->setListIndex(entryOf(kiv, u"es"_s, window.listType()));
    window.cmbClick(2);
    settle();
    ok = session.save(picture(&window), u"5-spanish-interface.png"_s) && ok;
    window.close();
    return ok ? 0 : 1;
}
