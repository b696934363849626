#include "terminal_output.h"

#include <QByteArray>

#include <cerrno>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

namespace TerminalOutput {
namespace {

int outputErrno = 0;
bool statusShown = false;

bool writeBytes(FILE *stream, const QByteArray &bytes)
{
    errno = 0;
    const bool written = std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), stream) == std::size_t(bytes.size())
        && std::fflush(stream) == 0;
    if (!written && stream == stdout && outputErrno == 0)
        outputErrno = errno != 0 ? errno : EIO;
    return written;
}

} // namespace

bool out(const QString &text)
{
    if (outputErrno != 0)
        return false;
    // A long text goes out in slices: its UTF-8 form whole would take up to three bytes per
    // character at once. A slice never ends between the two halves of a surrogate pair.
    constexpr qsizetype Slice = 256 * 1024;
    const QStringView all(text);
    for (qsizetype from = 0; from < all.size();) {
        qsizetype length = qMin(Slice, all.size() - from);
        if (from + length < all.size() && all.at(from + length - 1).isHighSurrogate())
            --length;
        if (!writeBytes(stdout, all.sliced(from, length).toUtf8()))
            return false;
        from += length;
    }
    return true;
}

void err(const QString &text)
{
    clearStatus();
    std::fflush(stdout); // what was written before stays before
    writeBytes(stderr, text.toUtf8());
}

void write(FILE *stream, const QString &text)
{
    if (stream == stdout)
        out(text);
    else
        err(text);
}

void status(const QString &line)
{
    std::fflush(stdout);
    writeBytes(stderr, "\r\x1b[K" + line.toUtf8());
    statusShown = true;
}

void clearStatus()
{
    if (!statusShown)
        return;
    statusShown = false;
    writeBytes(stderr, "\r\x1b[K");
}

OutputState outputState(QString *failureText)
{
    if (outputErrno == 0 && std::fflush(stdout) != 0)
        outputErrno = errno != 0 ? errno : EIO;
    if (failureText && outputErrno != 0)
        *failureText = QString::fromLocal8Bit(std::strerror(outputErrno));
    return outputErrno == 0 ? OutputState::Written : outputErrno == EPIPE ? OutputState::ReaderGone : OutputState::Failed;
}

int terminalColumns()
{
    winsize size{};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    return ok && columns > 0 ? columns : 80;
}

} // namespace TerminalOutput
