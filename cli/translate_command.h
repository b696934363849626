#pragma once

#include <QString>
#include <QStringList>

class HostSession;

// "parlon translate" and "parlon detect": the component's main jobs for users without a
// desktop. The text comes from a file or standard input; the translation (or the detected
// language code) goes to standard output, a progress bar and the component's message on
// failure to standard error.
namespace TranslateCommand {

// The lines these commands add to the usage text.
extern const char usageText[];

bool handles(const QString &command);
// Runs the command on the session's component; the exit status (HostSession::ExitCode).
int run(HostSession &session, const QString &command, const QStringList &arguments);

// The component's rows end in CR LF. A text's lines (ended by LF or CR LF) are its rows, and
// the translation is given back the text's own line ends: CR LF when every line of the text
// ends so, LF otherwise.
struct LineEnds
{
    bool crLf = false;
    QStringList rows; // the text's rows, as the component sees them
};
LineEnds rowsOf(const QString &text);
// The component's result in the text's line ends. The component gives an empty row back as a
// single space; rows that were empty in the text are empty again.
QString restore(const QString &result, const LineEnds &source);

} // namespace TranslateCommand
