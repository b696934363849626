#include "translate_command.h"

#include "event_relay.h"
#include "host_session.h"
#include "input_text.h"
#include "language_arguments.h"
#include "late_binding.h"
#include "local_service_launcher.h"
#include "terminal_output.h"

#include <QWidget>

#include <algorithm>
#include <optional>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace TranslateCommand {
namespace {

const QCommandLineOption toOption{u"to"_s, u"The language to translate into (the system language when left out)."_s,
                                  u"L"_s};
const QCommandLineOption fromOption{u"from"_s, u"The language of the text (detected when left out)."_s, u"L"_s};
const QCommandLineOption syncOption{u"sync"_s,
                                    u"Send one request at a time instead of many at once (up to 48 on their way)."_s};
const QCommandLineOption pageModeOption{u"page-mode"_s,
                                        u"Read the translation page instead of the translation service."_s};
const QCommandLineOption progressOption{u"progress"_s,
                                        u"Show the progress bar on standard error even when it is not a terminal."_s};
const QCommandLineOption encodingOption{u"encoding"_s,
                                        u"The text's encoding, any charset name ICU knows (latin1, windows-1252, "
                                        "Shift_JIS, UTF-16, ...); UTF-8 when left out."_s,
                                        u"NAME"_s};
const QCommandLineOption maxUriOption{
        u"max-uri"_s,
        u"The longest request address in characters, 100 to 32767 (the component's MaxURI). Against the local "
        "service the default is 32767: fewer, larger requests keep its engines busy; elsewhere the component's "
        "2048."_s,
        u"N"_s};

// Against a service on this machine no proxy or server limit holds addresses to the web's usual
// length, and every request costs a round trip and a pipeline turn; other services keep the
// component's cautious default.
constexpr int LocalMaxUri = 32767;
constexpr int LeastMaxUri = 100;

const QString languageHelp =
        u" L is a catalogue code (en, es, zh-TW, iw), an ISO 639-2/3 code (spa, deu, nob), a BCP 47 tag (es-ES, "
        "pt-BR, zh-Hant), an English, interface or native name, or an index of the translation pairs."_s;

// What the component's last TranslationDone said, and a progress line from WhileTranslating.
class JobWatcher
{
public:
    JobWatcher(QWidget *component, bool progress, const LineEnds &source)
        : m_progress(progress)
        , m_line(source)
        , m_relay(component, [this](const QByteArray &name, const QList<QByteArray> &, const QVariantList &args) {
            if (name == "TranslationDone") {
                m_done = true;
                m_info = args.value(1).toString();
                m_noError = LateBinding::dereference(args.value(2)).toBool();
                // The job's last word stays on the line until the translation is printed.
                if (m_progress)
                    TerminalOutput::status(m_line.render(args.value(0).toInt(), 1, 1, m_info,
                                                         TerminalOutput::terminalColumns()));
            } else if (name == "WhileTranslating" && m_progress) {
                TerminalOutput::status(m_line.render(args.value(0).toInt(), args.value(2).toInt(),
                                                     args.value(3).toInt(), args.value(1).toString(),
                                                     TerminalOutput::terminalColumns()));
            }
        })
    {
    }
    ~JobWatcher() { TerminalOutput::clearStatus(); }

    bool done() const { return m_done; }
    bool failed() const { return m_done && !m_noError; }
    QString info() const { return m_info; }

private:
    bool m_progress;
    ProgressLine m_line;
    bool m_done = false;
    bool m_noError = false;
    QString m_info;
    EventRelay m_relay;
};

bool setProperty(QWidget *component, const char *name, const QVariant &value)
{
    const LateBinding::CallResult result = LateBinding::writeProperty(component, name, value);
    if (!result.ok())
        TerminalOutput::err("parlon: "_L1 + result.error + u'\n');
    return result.ok();
}

// The component's message, and when nothing answers at the service's address, what to do.
int failed(const QString &message, LocalServiceLauncher::Service service)
{
    QString text = "parlon: "_L1 + message + u'\n';
    const QUrl address = LocalServiceLauncher::configuredAddress(service);
    if (!LocalServiceLauncher::answers(address))
        text += LocalServiceLauncher::unreachableHint(address) + u'\n';
    TerminalOutput::err(text);
    return HostSession::MemberFailed;
}

// The input of both commands; false (with the reason on stderr) when it cannot be had.
bool readInput(const CommandContext &context, QString &text)
{
    const InputText::Result input = InputText::read(context.arguments.value(0, u"-"_s),
                                                    context.parser.value(encodingOption));
    if (!input.ok) {
        TerminalOutput::err("parlon: "_L1 + input.error + u'\n');
        return false;
    }
    text = input.text;
    return true;
}

// The outcome is told on the command line, not in message boxes; questions that need the
// user's answer (the consent to the service's terms) are still asked.
bool prepare(QWidget *component)
{
    return setProperty(component, "SilentMode", true);
}

// The request size asked for on the command line, else the one that suits the service; nothing
// when the component's own value stays. False (with the reason on stderr) for a bad value.
bool requestSize(const CommandContext &context, std::optional<int> &size)
{
    if (!context.parser.isSet(maxUriOption)) {
        if (LocalServiceLauncher::isLocal(LocalServiceLauncher::configuredAddress(LocalServiceLauncher::Service::Translate)))
            size = LocalMaxUri;
        return true;
    }
    bool ok = false;
    const int value = context.parser.value(maxUriOption).toInt(&ok);
    if (!ok || value < LeastMaxUri || value > LocalMaxUri) {
        TerminalOutput::err(u"parlon: --max-uri takes a number from %1 to %2, not \"%3\"\n"_s.arg(LeastMaxUri)
                                    .arg(LocalMaxUri)
                                    .arg(context.parser.value(maxUriOption)));
        return false;
    }
    size = value;
    return true;
}

int runTranslate(CommandContext &context)
{
    std::optional<int> maxUri;
    if (!requestSize(context, maxUri))
        return HostSession::UsageError;
    QString input;
    if (!readInput(context, input))
        return HostSession::UsageError;
    if (!Commands::ensureService(LocalServiceLauncher::Service::Translate))
        return HostSession::MemberFailed;
    QWidget *component = context.session.component();
    if (!prepare(component) || !setProperty(component, "TranslateModeAsync", !context.parser.isSet(syncOption))
        || !setProperty(component, "TranslateModeGT", context.parser.isSet(pageModeOption))
        || (maxUri && !setProperty(component, "MaxURI", QVariant::fromValue(short(*maxUri)))))
        return HostSession::MemberFailed;

    const LineEnds source = rowsOf(input);
    const bool hadText = !input.isEmpty();
    QVariantList args{componentText(input), LanguageArguments::forComponent(component, context.parser.value(toOption))};
    input = QString(); // the text is held once, as sent
    const bool progress = context.parser.isSet(progressOption) || ::isatty(STDERR_FILENO);
    JobWatcher watcher(component, progress, source);
    if (context.parser.isSet(fromOption))
        args << LanguageArguments::forComponent(component, context.parser.value(fromOption));
    const LateBinding::CallResult result = LateBinding::call(component, "Translate", args);
    args.clear(); // the text as sent is not needed any more
    TerminalOutput::clearStatus();
    if (!result.ok()) {
        TerminalOutput::err("parlon: "_L1 + result.error + u'\n');
        return HostSession::MemberFailed;
    }
    const QString translation = result.value.toString();
    if (watcher.failed() || (translation.isEmpty() && hadText)) {
        const QString why = watcher.failed() ? watcher.info() : u"nothing was translated"_s;
        return failed(why, LocalServiceLauncher::Service::Translate);
    }
    // Written as it is restored: the restored text is never whole in memory.
    restore(translation, source, [](QStringView slice) { return TerminalOutput::out(slice.toString()); });
    return HostSession::Success;
}

int runDetect(CommandContext &context)
{
    QString input;
    if (!readInput(context, input))
        return HostSession::UsageError;
    if (!Commands::ensureService(LocalServiceLauncher::Service::Detect))
        return HostSession::MemberFailed;
    QWidget *component = context.session.component();
    if (!prepare(component))
        return HostSession::MemberFailed;
    JobWatcher watcher(component, false, {});
    QVariantList args{componentText(input), false};
    const LateBinding::CallResult result = LateBinding::call(component, "DetectLanguage", args);
    if (!result.ok()) {
        TerminalOutput::err("parlon: "_L1 + result.error + u'\n');
        return HostSession::MemberFailed;
    }
    const QString code = result.value.toString();
    if (code.isEmpty())
        return failed(watcher.done() ? watcher.info() : u"no language detected"_s, LocalServiceLauncher::Service::Detect);
    TerminalOutput::out(code + u'\n');
    return HostSession::Success;
}

} // namespace

Command translate()
{
    Command command;
    command.name = u"translate"_s;
    command.arguments = u"[FILE|-]"_s;
    command.summary = u"translate a text file and print the translation"_s;
    command.description =
            u"Translates a text file (standard input by default) through the component's translation job and "
            "prints the translation on standard output, every row in its place, in the text's own line ends. A "
            "progress bar goes to standard error on a terminal. The first translation asks for consent to the "
            "service's terms of use: on a terminal as a question, else answered by --answers 6 or --yes. When "
            "the service is the local one and nothing answers there, parlon-service is started first."_s
            + languageHelp;
    command.options = {toOption, fromOption, syncOption, pageModeOption, progressOption, encodingOption, maxUriOption};
    command.maxArguments = 1;
    command.outputIsData = true;
    command.run = runTranslate;
    return command;
}

Command detect()
{
    Command command;
    command.name = u"detect"_s;
    command.arguments = u"[FILE|-]"_s;
    command.summary = u"print the code of the language of a text file"_s;
    command.description = u"Detects the language of a text file (standard input by default) and prints its "
                          "catalogue code."_s;
    command.options = {encodingOption};
    command.maxArguments = 1;
    command.outputIsData = true;
    command.run = runDetect;
    return command;
}

LineEnds rowsOf(QStringView text)
{
    // A CR before an LF is part of the line end; a CR anywhere else stays in its row.
    LineEnds lineEnds;
    qsizetype lineFeeds = 0;
    qsizetype crLfs = 0;
    qint64 end = 0;
    qsizetype from = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', from)) {
        const bool crLf = lf > from && text.at(lf - 1) == u'\r';
        ++lineFeeds;
        crLfs += crLf ? 1 : 0;
        end += lf - from - (crLf ? 1 : 0) + 2;
        lineEnds.rowEnds << end;
        from = lf + 1;
    }
    lineEnds.rowEnds << end + text.size() - from + 2;
    lineEnds.crLf = lineFeeds > 0 && crLfs == lineFeeds;
    return lineEnds;
}

QString componentText(const QString &text)
{
    qsizetype loneLineFeeds = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', lf + 1))
        loneLineFeeds += lf == 0 || text.at(lf - 1) != u'\r' ? 1 : 0;
    if (loneLineFeeds == 0)
        return text;
    QString joined;
    joined.reserve(text.size() + loneLineFeeds);
    qsizetype from = 0;
    for (qsizetype lf = text.indexOf(u'\n'); lf >= 0; lf = text.indexOf(u'\n', from)) {
        joined += QStringView(text).sliced(from, lf - from);
        joined += lf == 0 || text.at(lf - 1) != u'\r' ? "\r\n"_L1 : "\n"_L1;
        from = lf + 1;
    }
    joined += QStringView(text).sliced(from);
    return joined;
}

bool restore(const QString &result, const LineEnds &source, const std::function<bool(QStringView)> &write)
{
    // One pass over the result: a long translation is not cut into rows again, and what is
    // restored goes out in slices of about this many characters.
    constexpr qsizetype Slice = 256 * 1024;
    const bool sameRows = result.count("\r\n"_L1) + 1 == source.rowCount();
    const QLatin1StringView lineEnd = source.crLf ? "\r\n"_L1 : "\n"_L1;
    QString restored;
    restored.reserve(qMin(result.size(), Slice) + Slice / 16);
    qsizetype from = 0;
    for (qsizetype row = 0;; ++row) {
        const qsizetype end = result.indexOf("\r\n"_L1, from);
        const QStringView text = QStringView(result).sliced(from, (end < 0 ? result.size() : end) - from);
        if (!(sameRows && text == u" " && source.rowIsEmpty(row)))
            restored += text;
        if (end >= 0)
            restored += lineEnd;
        if (restored.size() >= Slice || end < 0) {
            if (!restored.isEmpty() && !write(restored))
                return false;
            restored.resize(0); // keeps its room for the next slice
        }
        if (end < 0)
            return true;
        from = end + 2;
    }
}

QString restore(const QString &result, const LineEnds &source)
{
    QString restored;
    restore(result, source, [&restored](QStringView slice) {
        restored += slice;
        return true;
    });
    return restored;
}

ProgressLine::ProgressLine(const LineEnds &source)
{
    // A text that ends with a line end has no row after it.
    const qsizetype count = source.rowCount() > 1 && source.rowIsEmpty(source.rowCount() - 1) ? source.rowCount() - 1
                                                                                               : source.rowCount();
    m_rowEnds = source.rowEnds.first(count);
}

int ProgressLine::rowsDone(int characters, int charactersTotal) const
{
    if (m_rowEnds.isEmpty() || charactersTotal <= 0)
        return 0;
    if (characters >= charactersTotal)
        return rowCount();
    // The component's count of characters need not be the text's own (it counts what it
    // sends); the share sent is what carries over.
    const qint64 reached = m_rowEnds.last() * qBound(0, characters, charactersTotal) / charactersTotal;
    return int(std::upper_bound(m_rowEnds.cbegin(), m_rowEnds.cend(), reached) - m_rowEnds.cbegin());
}

QString ProgressLine::render(int percent, int characters, int charactersTotal, const QString &status,
                             int columns) const
{
    percent = qBound(0, percent, 100);
    const int width = qMax(columns - 1, 10); // the last column would wrap on some terminals
    const QString counts = u" %1%  row %2 of %3"_s.arg(percent, 3)
                                   .arg(rowsDone(characters, charactersTotal))
                                   .arg(rowCount());
    // The bar takes what is left beside the figures, between 10 and 40 cells, and the status
    // what is left after it; a narrow terminal gets the figures alone.
    const int barWidth = qBound(0, width - int(counts.size()) - 2 - 20, 40);
    QString line;
    if (barWidth >= 10) {
        const int filled = percent * barWidth / 100;
        line = u'[' + QString(filled, u'#') + QString(barWidth - filled, u' ') + u']';
    }
    line += counts;
    const int room = width - int(line.size()) - 2;
    if (room >= 8 && !status.isEmpty())
        line += "  "_L1 + (status.size() > room ? status.left(room - 1) + u'…' : status);
    return line.left(width);
}

} // namespace TranslateCommand
