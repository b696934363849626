#pragma once

#include "command.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// "parlon translate" and "parlon detect": the component's main jobs for users without a
// desktop. The text comes from a file or standard input; the translation (or the detected
// language code) goes to standard output, a progress bar, events and the component's message
// on failure to standard error.
namespace TranslateCommand {

Command translate();
Command detect();

// The component's rows end in CR LF. A text's lines (ended by LF or CR LF) are its rows, and
// the translation is given back the text's own line ends: CR LF when every line of the text
// ends so, LF otherwise. Only where the rows end is kept, not the rows: a large text is held
// once, in the form the component takes.
struct LineEnds
{
    bool crLf = false;
    QList<qint64> rowEnds; // where each row ends in the component's text, its CR LF counted

    qsizetype rowCount() const { return rowEnds.size(); }
    bool rowIsEmpty(qsizetype row) const { return rowEnds.at(row) - (row > 0 ? rowEnds.at(row - 1) : 0) == 2; }
};
LineEnds rowsOf(QStringView text);
// The text as the component takes it: every line end a CR LF (a text whose lines all end so
// comes back shared, not copied).
QString componentText(const QString &text);
// The component's result in the text's line ends, handed to write in slices (false from
// write stops the pass and is returned). The component gives an empty row back as a single
// space; rows that were empty in the text are empty again.
bool restore(const QString &result, const LineEnds &source, const std::function<bool(QStringView)> &write);
// The same, as one text.
QString restore(const QString &result, const LineEnds &source);

// The progress line for a terminal of the given width: a bar, the percentage, the row the job
// has reached of the text's rows, and as much of the component's status as fits.
class ProgressLine
{
public:
    explicit ProgressLine(const LineEnds &source);
    QString render(int percent, int characters, int charactersTotal, const QString &status, int columns) const;
    // The rows wholly sent when this many characters of the whole have been.
    int rowsDone(int characters, int charactersTotal) const;
    int rowCount() const { return int(m_rowEnds.size()); }

private:
    QList<qint64> m_rowEnds; // where each row ends, counting the line ends between rows
};

} // namespace TranslateCommand
