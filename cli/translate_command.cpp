#include "translate_command.h"

#include "event_relay.h"
#include "host_session.h"
#include "late_binding.h"

#include <QFile>
#include <QWidget>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace TranslateCommand {

const char usageText[] =
    "\n"
    "translation commands:\n"
    "  translate [--to L] [--from L] [--sync] [--page-mode] [--progress] [FILE|-]\n"
    "                         translate a text file (standard input by default) and print\n"
    "                         the translation; L is a language code, name or list index\n"
    "                         (--to: the system language, --from: detected when left out);\n"
    "                         --sync sends one request at a time, --page-mode reads the\n"
    "                         translation page instead of the translation service; a progress\n"
    "                         bar goes to a terminal's standard error (always with --progress).\n"
    "                         The first translation asks for consent to the service's terms:\n"
    "                         answer it with --answers 6\n"
    "  detect [FILE|-]        print the code of the language of a text file\n";

namespace {

struct Options
{
    QString to;
    QString from;
    bool synchronous = false;
    bool pageMode = false;
    bool progress = false;
    QString file = u"-"_s;
};

void writeTo(FILE *stream, const QString &text)
{
    std::fflush(stdout);
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream);
    std::fflush(stream);
}

int usageError(const QString &problem)
{
    writeTo(stderr, "parlon: "_L1 + problem + u'\n');
    return HostSession::UsageError;
}

bool parse(const QString &command, const QStringList &arguments, Options &options, QString &problem)
{
    bool haveFile = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        const bool translate = command == "translate"_L1;
        if (translate && (argument == "--to"_L1 || argument == "--from"_L1)) {
            if (i + 1 >= arguments.size()) {
                problem = argument + " needs a language"_L1;
                return false;
            }
            (argument == "--to"_L1 ? options.to : options.from) = arguments.at(++i);
        } else if (translate && argument == "--sync"_L1) {
            options.synchronous = true;
        } else if (translate && argument == "--page-mode"_L1) {
            options.pageMode = true;
        } else if (translate && argument == "--progress"_L1) {
            options.progress = true;
        } else if (argument.startsWith(u'-') && argument != "-"_L1) {
            problem = "unknown option "_L1 + argument + " for "_L1 + command;
            return false;
        } else if (haveFile) {
            problem = command + " takes one file, or - for standard input"_L1;
            return false;
        } else {
            options.file = argument;
            haveFile = true;
        }
    }
    return true;
}

bool readInput(const QString &name, QString &text)
{
    QFile file;
    const bool opened = name == "-"_L1 ? file.open(stdin, QIODevice::ReadOnly)
                                       : (file.setFileName(name), file.open(QIODevice::ReadOnly));
    if (!opened)
        return false;
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    text = QString::fromUtf8(bytes);
    return true;
}

// What the component's last TranslationDone said, and a progress bar from WhileTranslating.
class JobWatcher
{
public:
    JobWatcher(QWidget *component, bool progress)
        : m_progress(progress)
        , m_relay(component, [this](const QByteArray &name, const QList<QByteArray> &, const QVariantList &args) {
            if (name == "TranslationDone") {
                m_done = true;
                m_info = args.value(1).toString();
                m_noError = LateBinding::dereference(args.value(2)).toBool();
                if (m_progress)
                    showProgress(args.value(0).toInt(), m_info);
            } else if (name == "WhileTranslating" && m_progress) {
                showProgress(args.value(0).toInt(), args.value(1).toString());
            }
        })
    {
    }
    ~JobWatcher() { clearProgress(); }

    bool done() const { return m_done; }
    bool failed() const { return m_done && !m_noError; }
    QString info() const { return m_info; }

    void clearProgress()
    {
        if (m_shown)
            writeTo(stderr, u"\r\x1b[K"_s);
        m_shown = false;
    }

private:
    void showProgress(int percent, const QString &info)
    {
        constexpr int Width = 30;
        percent = qBound(0, percent, 100);
        const int filled = percent * Width / 100;
        const QString status = info.size() > 45 ? info.left(44) + u'…' : info;
        writeTo(stderr, u"\r\x1b[K[%1%2] %3% %4"_s.arg(QString(filled, u'#'), QString(Width - filled, u' '))
                                .arg(percent, 3)
                                .arg(status));
        m_shown = true;
    }

    bool m_progress;
    bool m_shown = false;
    bool m_done = false;
    bool m_noError = false;
    QString m_info;
    EventRelay m_relay;
};

bool setProperty(QWidget *component, const char *name, const QVariant &value)
{
    const LateBinding::CallResult result = LateBinding::writeProperty(component, name, value);
    if (!result.ok())
        writeTo(stderr, "parlon: "_L1 + result.error + u'\n');
    return result.ok();
}

int translate(QWidget *component, const Options &options, const QString &input)
{
    const LineEnds source = rowsOf(input);
    if (!setProperty(component, "TranslateModeAsync", !options.synchronous)
        || !setProperty(component, "TranslateModeGT", options.pageMode))
        return HostSession::MemberFailed;

    JobWatcher watcher(component, options.progress || ::isatty(STDERR_FILENO));
    QVariantList args{source.rows.join(u"\r\n"_s), options.to};
    if (!options.from.isEmpty())
        args << options.from;
    const LateBinding::CallResult result = LateBinding::call(component, "Translate", args);
    watcher.clearProgress();
    if (!result.ok()) {
        writeTo(stderr, "parlon: "_L1 + result.error + u'\n');
        return HostSession::MemberFailed;
    }
    const QString translation = result.value.toString();
    if (watcher.failed() || (translation.isEmpty() && !input.isEmpty())) {
        const QString why = watcher.failed() ? watcher.info() : u"nothing was translated"_s;
        writeTo(stderr, "parlon: "_L1 + why + u'\n');
        return HostSession::MemberFailed;
    }
    writeTo(stdout, restore(translation, source));
    return HostSession::Success;
}

int detect(QWidget *component, const QString &input)
{
    const LineEnds source = rowsOf(input);
    JobWatcher watcher(component, false);
    QVariantList args{source.rows.join(u"\r\n"_s), false};
    const LateBinding::CallResult result = LateBinding::call(component, "DetectLanguage", args);
    if (!result.ok()) {
        writeTo(stderr, "parlon: "_L1 + result.error + u'\n');
        return HostSession::MemberFailed;
    }
    const QString code = result.value.toString();
    if (code.isEmpty()) {
        writeTo(stderr, "parlon: "_L1 + (watcher.done() ? watcher.info() : u"no language detected"_s) + u'\n');
        return HostSession::MemberFailed;
    }
    writeTo(stdout, code + u'\n');
    return HostSession::Success;
}

} // namespace

bool handles(const QString &command)
{
    return command == "translate"_L1 || command == "detect"_L1;
}

LineEnds rowsOf(const QString &text)
{
    LineEnds lineEnds;
    const qsizetype lineFeeds = text.count(u'\n');
    lineEnds.crLf = lineFeeds > 0 && text.count("\r\n"_L1) == lineFeeds;
    lineEnds.rows = QString(text).replace("\r\n"_L1, "\n"_L1).split(u'\n');
    return lineEnds;
}

QString restore(const QString &result, const LineEnds &source)
{
    QStringList rows = result.split("\r\n"_L1);
    if (rows.size() == source.rows.size()) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (source.rows.at(i).isEmpty() && rows.at(i) == u" ")
                rows[i].clear();
        }
    }
    return rows.join(source.crLf ? "\r\n"_L1 : "\n"_L1);
}

int run(HostSession &session, const QString &command, const QStringList &arguments)
{
    Options options;
    QString problem;
    if (!parse(command, arguments, options, problem))
        return usageError(problem);
    QString input;
    if (!readInput(options.file, input)) {
        writeTo(stderr, "parlon: can not read "_L1 + options.file + u'\n');
        return HostSession::UsageError;
    }
    QWidget *component = session.component();
    // The outcome is told on the command line, not in message boxes; questions that need the
    // user's answer (the consent to the service's terms) are still asked.
    if (!setProperty(component, "SilentMode", true))
        return HostSession::MemberFailed;
    return command == "translate"_L1 ? translate(component, options, input) : detect(component, input);
}

} // namespace TranslateCommand
