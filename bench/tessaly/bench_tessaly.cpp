// The main window beside a bare Qt Widgets program, each measured in fresh processes of this
// program, alternating, in one run:
//   - start-up to the first complete paint: the main window (component created, menus built
//     with flags, pickers filled) against a program that loads the same plugin and shows one
//     empty window; for reference, that program with the component created on its window.
//     Start-up is timed from the launch of the process, as its user waits for it (the dynamic
//     linking of the toolkit included, the same for both), and also from the entry of main();
//   - resident memory after that first paint;
//   - the longest stall of the event loop while a 1 MB translation is shown in the
//     translation box, against a plain text editor given the same text at once.
// Usage: bench_tessaly [--rounds N]     (offscreen unless QT_QPA_PLATFORM says otherwise)

#include "application_setup.h"
#include "component_library.h"
#include "frmu.h"
#include "unitext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

QElapsedTimer sinceStart;

// The launch of a child: steady-clock nanoseconds its parent took just before starting it.
constexpr char LaunchedVariable[] = "BENCH_TESSALY_LAUNCHED_NS";

qint64 steadyNanoseconds()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

long residentKilobytes()
{
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

// Reports the time the window's first paint is complete, once. The window's own paint event
// comes first and its controls are painted after it in the same pass, so the time is taken
// when that pass has returned to the event loop: the window is on screen with every control.
class FirstPaint : public QObject
{
public:
    qint64 at = -1;         // milliseconds since main() was entered
    double fromLaunch = -1; // milliseconds since the parent launched this process
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !m_started) {
            m_started = true;
            QMetaObject::invokeMethod(this, [this] {
                const qint64 launched = qEnvironmentVariable(LaunchedVariable).toLongLong();
                fromLaunch = launched > 0 ? double(steadyNanoseconds() - launched) / 1e6 : -1;
                at = sinceStart.elapsed();
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_started = false;
};

// Runs the event loop until done() holds, as a program waits: asleep between events (a
// loop that polls would take a processor from the threads the program starts).
void waitFor(const std::function<bool()> &done, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    QTimer wake; // an event at least every few milliseconds, so that the limit is seen
    wake.start(5);
    while (!done() && timer.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A translation of about a megabyte: subtitle-like rows of accented text.
QString megabyteText()
{
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += u"%1\r\n00:00:%2,000 --> 00:00:%3,000\r\nEl tiempo es bueno hoy; podemos andar a la lonja vieja, ¿sí? Ñandú.\r\n\r\n"_s
                    .arg(i).arg(i % 60, 2, 10, QChar(u'0')).arg((i + 1) % 60, 2, 10, QChar(u'0'));
    return text;
}

// The longest time between two turns of the event loop while work runs, in milliseconds.
class StallWatch : public QObject
{
public:
    StallWatch()
    {
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { tick(); });
    }
    void start()
    {
        m_clock.start();
        m_last = 0;
        m_longest = 0;
        m_timer.start();
    }
    qint64 stop()
    {
        tick();
        m_timer.stop();
        return m_longest;
    }

private:
    void tick()
    {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

int child(const QString &kind)
{
    FirstPaint paint;
    if (kind == "main"_L1 || kind == "stall-main"_L1) {
        frmU window;
        if (!window.isValid()) {
            std::fprintf(stderr, "%s\n", qPrintable(window.errorString()));
            return 1;
        }
        window.installEventFilter(&paint);
        window.show();
        waitFor([&] { return paint.at >= 0; });
        if (kind == "main"_L1) {
            std::printf("%lld %ld %.1f\n", paint.at, residentKilobytes(), paint.fromLaunch);
            return 0;
        }
        UniText *box = window.findChild<UniText *>(u"txt_1"_s);
        const QString text = megabyteText();
        StallWatch watch;
        watch.start();
        QTimer::singleShot(0, &window, [&] { box->setText(text); });
        auto *editor = static_cast<QPlainTextEdit *>(box->editor());
        waitFor([&] { return editor->document()->characterCount() > text.size() * 9 / 10 && !editor->isReadOnly(); });
        QCoreApplication::processEvents();
        std::printf("%lld\n", watch.stop());
        return 0;
    }
    // The peer: the same plugin loaded, one empty window (or one plain text editor).
    ComponentLibrary library(u"Parlon.Kiv"_s);
    if (!library.isLoaded()) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }
    if (kind == "bare"_L1 || kind == "bare-component"_L1) {
        QWidget window;
        window.resize(724, 327);
        // For reference only: the bare program with the component created on its window, to
        // tell the component's own start-up from the main window's.
        if (kind == "bare-component"_L1 && !library.create(&window)) {
            std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
            return 1;
        }
        window.installEventFilter(&paint);
        window.show();
        waitFor([&] { return paint.at >= 0; });
        std::printf("%lld %ld %.1f\n", paint.at, residentKilobytes(), paint.fromLaunch);
        return 0;
    }
    QPlainTextEdit editor;
    editor.resize(724, 327);
    editor.installEventFilter(&paint);
    editor.show();
    waitFor([&] { return paint.at >= 0; });
    const QString text = megabyteText();
    StallWatch watch;
    watch.start();
    QTimer::singleShot(0, &editor, [&] { editor.setPlainText(text); });
    waitFor([&] { return editor.document()->characterCount() > text.size() * 9 / 10; });
    QCoreApplication::processEvents();
    std::printf("%lld\n", watch.stop());
    return 0;
}

QList<double> runChild(const QString &kind)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(LaunchedVariable), QString::number(steadyNanoseconds()));
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {u"--child"_s, kind});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        return {};
    QList<double> values;
    for (const QByteArray &word : process.readAllStandardOutput().simplified().split(' '))
        values << word.toDouble();
    return values;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace

int main(int argc, char *argv[])
{
    sinceStart.start();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The parent only starts children; it needs no display.
    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();
    if (args.value(0) == "--child"_L1) {
        qputenv("PARLON_HOME", qgetenv("BENCH_TESSALY_HOME"));
        QApplication app(argc, argv);
        // The main window starts as the program starts it; the peer as any program starts.
        if (args.value(1) == "main"_L1 || args.value(1) == "stall-main"_L1)
            setUpApplication();
        return child(args.value(1));
    }
    QCoreApplication app(argc, argv);
    const int rounds = args.value(0) == "--rounds"_L1 ? std::max(1, args.value(1).toInt()) : 7;
    QTemporaryDir home;
    qputenv("BENCH_TESSALY_HOME", home.path().toLocal8Bit());
    // Quiet: the component's members still missing are reported by every start-up.
    qputenv("QT_LOGGING_RULES", "parlon.hosting.calls=false");

    QList<double> mainStart, mainMemory, bareStart, bareMemory, mainStall, bareStall, componentStart;
    QList<double> mainLaunch, bareLaunch, componentLaunch;
    runChild(u"main"_s); // warms the file cache for all
    for (int i = 0; i < rounds; ++i) {
        const QList<double> m = runChild(u"main"_s);
        const QList<double> b = runChild(u"bare"_s);
        const QList<double> c = runChild(u"bare-component"_s);
        if (m.size() < 3 || b.size() < 3 || c.size() < 3 || m.at(2) < 0 || b.at(2) < 0 || c.at(2) < 0) {
            std::fprintf(stderr, "a child failed\n");
            return 1;
        }
        mainStart << m.at(0);
        mainMemory << m.at(1);
        bareStart << b.at(0);
        bareMemory << b.at(1);
        componentStart << c.at(0);
        mainLaunch << m.at(2);
        bareLaunch << b.at(2);
        componentLaunch << c.at(2);
    }
    for (int i = 0; i < std::max(3, rounds / 2); ++i) {
        mainStall << runChild(u"stall-main"_s).value(0, -1);
        bareStall << runChild(u"stall-bare"_s).value(0, -1);
    }
    const double ml = median(mainLaunch), bl = median(bareLaunch);
    const double ms = median(mainStart), bs = median(bareStart);
    const double mm = median(mainMemory), bm = median(bareMemory);
    const double mx = *std::max_element(mainStall.begin(), mainStall.end());
    const double bx = *std::max_element(bareStall.begin(), bareStall.end());
    std::printf("rounds: %d (medians; stalls: the worst of %lld runs)\n", rounds, qlonglong(mainStall.size()));
    std::printf("start-up from launch to first paint: main window %.0f ms, bare program %.0f ms, ratio %.2f (target <= 2)\n", ml, bl, ml / bl);
    std::printf("  the same from the entry of main(): main window %.0f ms, bare program %.0f ms, ratio %.2f\n", ms, bs, ms / bs);
    std::printf("  for reference: the bare program with the component created on its window %.0f ms from launch, %.0f ms from main()\n",
                median(componentLaunch), median(componentStart));
    QList<double> beforeMain;
    for (qsizetype i = 0; i < mainLaunch.size(); ++i)
        beforeMain << mainLaunch.at(i) - mainStart.at(i) << bareLaunch.at(i) - bareStart.at(i);
    std::printf("  from launch to main(), both sides: %.0f ms (starting the process and linking the toolkit)\n", median(beforeMain));
    std::printf("resident memory after start-up: main window %.0f KB, bare program %.0f KB, ratio %.2f (target <= 2)\n", mm, bm, mm / bm);
    std::printf("longest event-loop stall showing 1 MB: translation box %.0f ms, plain editor at once %.0f ms, ratio %.2f (target < 100 ms)\n",
                mx, bx, bx > 0 ? mx / bx : 0.0);
    return 0;
}
