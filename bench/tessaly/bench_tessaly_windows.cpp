// Two measurements, each side by side with a peer in one run, reported as ratios:
//  1. opening the Unicode tools window with its sample file already written, beside a bare
//     QPlainTextEdit showing the same 131,069 characters in the same font and size (both until
//     their text box has painted and the event loop is idle, with the fonts of the sample
//     already loaded); also beside a bare box that, as the window does, shows the character
//     29233 selected;
//  2. 50 downloads of the picture sample through the download window, beside the same 50
//     through a component with no window, queued one per turn of the event loop on both
//     sides, with the longest stall of the event loop on each side. The window's side ends
//     when its grid shows every row complete and its last repaint is done.
//   bench_tessaly_windows [ROUNDS] [unicode|downloads|download-window]
//     (default 3 rounds, both measurements; the best round of each side counts;
//     download-window runs only the window's side of the downloads, for a profiler)

#include "component_handle.h"
#include "component_library.h"
#include "frmd.h"
#include "frmuni.h"
#include "local_service.h"
#include "lynx_grid.h"
#include "paint_pacer.h"
#include "unitext.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

#include <cstdio>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Runs the event loop until nothing is pending (two quiet turns in a row).
void runUntilIdle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// The longest gap between the ticks of a 5 ms timer while it runs: how long the event loop
// was kept from turning.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = qMax(m_longest, m_since.restart());
        });
        m_since.start();
        m_timer.start();
    }
    qint64 longest() const { return m_longest; }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    qint64 m_longest = 0;
};

// Notes the first paint of a widget.
class FirstPaint : public QObject
{
public:
    explicit FirstPaint(QWidget *widget) { widget->installEventFilter(this); }
    bool done = false;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            done = true;
        return QObject::eventFilter(watched, event);
    }
};

bool waitUntil(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    return done();
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("PARLON_PLATFORM", "scripted");
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int rounds = argc > 1 ? qMax(1, atoi(argv[1])) : 3;
    const QString only = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QString();
    if (qEnvironmentVariableIsEmpty("PARLON_BIN"))
        qputenv("PARLON_BIN", QCoreApplication::applicationDirPath().toLocal8Bit());
    LocalService service(QStringList{u"--engine"_s, u"echo"_s});
    if (!service.isRunning()) {
        std::fprintf(stderr, "%s\n", qPrintable(service.errorString()));
        return 1;
    }
    service.exportAddress();
    QTemporaryDir home;
    qputenv("PARLON_HOME", home.path().toUtf8());

    // 1. The Unicode tools window; its first opening writes the sample, which is not measured.
    if (only.isEmpty() || only == "unicode"_L1) {
    QString sample;
    {
        frmUni first(nullptr);
        if (!first.isValid()) {
            std::fprintf(stderr, "%s\n", qPrintable(first.errorString()));
            return 1;
        }
        sample = first.findChild<UniText *>(u"txt_2"_s)->Text();
    }
    // The fonts of every script in the sample are loaded, and their glyphs measured, before
    // either side is timed: a box that has laid out the whole sample stays open meanwhile, so
    // that neither side pays for what the other loaded.
    QPlainTextEdit warm;
    warm.setReadOnly(true);
    warm.setPlainText(sample);
    warm.show();
    for (QTextBlock block = warm.document()->begin(); block.isValid(); block = block.next())
        warm.document()->documentLayout()->blockBoundingRect(block);
    runUntilIdle();
    // Both sides count until their text box has painted its text and the event loop is idle.
    qint64 bestWindow = std::numeric_limits<qint64>::max();
    qint64 bestPlain = std::numeric_limits<qint64>::max();
    qint64 bestPlainAtCharacter = std::numeric_limits<qint64>::max();
    QFont sampleFont;
    QSize sampleSize;
    for (int round = 0; round < rounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        {
            frmUni window(nullptr);
            auto *box = static_cast<QPlainTextEdit *>(window.findChild<UniText *>(u"txt_2"_s)->editor());
            FirstPaint painted(box->viewport());
            window.show();
            waitUntil([&] { return painted.done; }, 60000);
            runUntilIdle();
            bestWindow = qMin(bestWindow, timer.elapsed());
            sampleFont = box->font();
            sampleSize = box->size();
        }
        // The peer: the same text in the same font, in a box of the same size.
        for (const bool atCharacter : {false, true}) {
            timer.restart();
            QPlainTextEdit plain;
            plain.setFont(sampleFont);
            plain.resize(sampleSize);
            plain.setReadOnly(true);
            plain.setPlainText(sample);
            if (atCharacter) {
                // What the window shows on opening: its first character selected in view.
                const qsizetype at = sample.indexOf(QChar(char16_t(29233)));
                QTextCursor cursor = plain.textCursor();
                cursor.setPosition(int(at));
                cursor.setPosition(int(at) + 1, QTextCursor::KeepAnchor);
                plain.setTextCursor(cursor);
            }
            FirstPaint painted(plain.viewport());
            plain.show();
            if (atCharacter)
                plain.ensureCursorVisible();
            waitUntil([&] { return painted.done; }, 60000);
            runUntilIdle();
            qint64 &best = atCharacter ? bestPlainAtCharacter : bestPlain;
            best = qMin(best, timer.elapsed());
        }
    }
    std::printf("unicode window open   %6lld ms   bare text box %6lld ms   ratio %.2f (target <= 2)\n",
                bestWindow, bestPlain, double(bestWindow) / qMax<qint64>(1, bestPlain));
    std::printf("  (bare text box showing character 29233 selected, as the window does: %lld ms, ratio %.2f)\n",
                bestPlainAtCharacter, double(bestWindow) / qMax<qint64>(1, bestPlainAtCharacter));

    }
    const bool windowOnly = only == "download-window"_L1;
    if (!only.isEmpty() && only != "downloads"_L1 && !windowOnly)
        return 0;

    // 2. 50 downloads of the picture, queued one per turn of the event loop as a user's clicks
    // would be, on both sides.
    const QString picture = frmD::sampleAddresses().at(0);
    ComponentLibrary library(u"Parlon.Kiv"_s);
    // Both sides do the same download work. The component alone is given what the window's
    // Download command gives it with the window's design settings: the ticked read options
    // (the window forces an update from the network, which the component's default does
    // not) and the per-file options. Each side and round saves into a folder of its own:
    // with one folder for all, every download finds the picture saved by earlier ones and
    // backs it up under the first free number, which takes longer the more backups there
    // are, and the window's side, always second, found 50 more than the component's.
    QVariantList downloadArguments{picture, QString()};
    {
        frmD design(nullptr, nullptr);
        downloadArguments << design.readOptions();
        // DontSaveFile, RunFileWhenDownloaded, ShowSaveAsWhenDownloaded, KillFileWhenDownloaded,
        // CreateBackupIfFileExists, ShowMsgboxResult: the window's boxes in that order.
        for (const int box : {10, 5, 6, 7, 8, 9})
            downloadArguments << design.findChild<QCheckBox *>(u"chk_%1"_s.arg(box))->isChecked();
    }
    const auto freshFolder = [] {
        auto folder = std::make_unique<QTemporaryDir>();
        qputenv("PARLON_HOME", folder->path().toUtf8());
        return folder;
    };
    qint64 bestAlone = std::numeric_limits<qint64>::max();
    qint64 bestWithWindow = std::numeric_limits<qint64>::max();
    qint64 worstStall = 0;
    qint64 worstStallAlone = 0;
    for (int round = 0; round < rounds; ++round) {
        if (!windowOnly) {
            const auto folder = freshFolder();
            QWidget host;
            ComponentHandle kiv(library.create(&host));
            kiv.set("SilentMode", true);
            kiv.set("DownloadMode", true);
            kiv.set("DownloadMax", 50);
            QElapsedTimer timer;
            timer.start();
            StallWatch watch;
            int queued = 0;
            QTimer queue;
            queue.setInterval(0);
            QObject::connect(&queue, &QTimer::timeout, [&] {
                kiv.call("DownloadFile", downloadArguments);
                if (++queued == 50)
                    queue.stop();
            });
            queue.start();
            const bool done = waitUntil([&] { return queued == 50 && kiv.get("DowloadCountCompleted").toInt() == 50; }, 120000);
            bestAlone = qMin(bestAlone, timer.elapsed());
            worstStallAlone = qMax(worstStallAlone, watch.longest());
            if (!done)
                std::fprintf(stderr, "the component alone finished %d of 50\n", kiv.get("DowloadCountCompleted").toInt());
        }
        {
            const auto folder = freshFolder();
            QWidget main;
            ComponentHandle mainKiv(library.create(&main));
            main.show();
            frmD window(&mainKiv, &main);
            window.kiv().set("SilentMode", true);
            window.show();
            runUntilIdle();
            auto *download = window.findChild<QPushButton *>(u"cmd_0"_s);
            QElapsedTimer timer;
            timer.start();
            StallWatch watch;
            int queued = 0;
            QTimer queue;
            queue.setInterval(0);
            QObject::connect(&queue, &QTimer::timeout, [&] {
                download->click();
                if (++queued == 50)
                    queue.stop();
            });
            queue.start();
            // The window is done when it shows the end of the batch: every row complete (its
            // bar full), and no repaint held back any more.
            const auto *pacer = window.findChild<PaintPacer *>();
            // The checking runs after every turn of the event loop, and must not cost the
            // window's side what the other side does not pay: the component's count is asked
            // first, as there, and a row shown complete stays so (it is locked), so that each
            // row is gone over once rather than all 50 on every turn.
            int rowsShownComplete = 0;
            const bool done = waitUntil([&] {
                if (queued < 50 || window.kiv().get("DowloadCountCompleted").toInt() != 50)
                    return false;
                while (rowsShownComplete < 50 && window.grid()->RowLocked(rowsShownComplete)
                       && window.grid()->CellValue(rowsShownComplete, 15).toInt() == 100)
                    ++rowsShownComplete;
                return rowsShownComplete == 50 && !(pacer && pacer->holding());
            }, 120000);
            // The repaint of the last changes, asked for and not held back.
            QCoreApplication::processEvents();
            bestWithWindow = qMin(bestWithWindow, timer.elapsed());
            worstStall = qMax(worstStall, watch.longest());
            if (!done)
                std::fprintf(stderr, "the window finished %d of 50\n", window.kiv().get("DowloadCountCompleted").toInt());
        }
    }
    if (windowOnly) {
        std::printf("50 downloads, window  %6lld ms   longest event-loop stall %lld ms\n", bestWithWindow, worstStall);
        return 0;
    }
    std::printf("50 downloads, window  %6lld ms   component alone %6lld ms   ratio %.2f (target <= 1.5)\n",
                bestWithWindow, bestAlone, double(bestWithWindow) / qMax<qint64>(1, bestAlone));
    std::printf("longest event-loop stall: with the window %lld ms (target <= 100), component alone %lld ms\n",
                worstStall, worstStallAlone);
    return 0;
}
