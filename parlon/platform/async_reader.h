// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

namespace Parlon {

// Status codes of a read's progress reports. The numbers are the ones hosts see in the
// download records (AsyncStatusCode), so they are fixed.
namespace ReadStatus {
enum : int {
    FindingResource = 1,        // text: the host of the address
    Connecting = 2,             // text: the host's network address
    Redirecting = 3,            // text: the address the server sent the read on to
    BeginDownloadData = 4,      // text: the local file that receives the data
    DownloadingData = 5,        // no text; sizes only
    EndDownloadData = 6,        // text: the local file that holds the whole data
    MimeTypeAvailable = 13,     // text: the type of the data ("image/jpeg")
    CacheFileNameAvailable = 14 // text: the local file that receives the data
};
}

// Read options, bits of the AsyncMode a host hands to a download.
namespace ReadOption {
enum : int {
    // The caller waits for the read to end, letting nothing but user input wait. The reader
    // itself never blocks; the caller honours this bit (see DownloadQueue).
    Synchronous = 0x1,
    // From the cache only; a read of an address that is not cached fails as not found.
    Offline = 0x8,
    // From the network even when the cache holds a fresh copy.
    GetNewestVersion = 0x10,
    // The server is asked whether a cached copy is still current; an unchanged answer
    // serves the cached copy.
    Resynchronize = 0x200,
    // From the network, and from the cache when the network fails.
    GetFromCacheIfNetFail = 0x80000,
};
}

// Failure numbers of reads. They are the numbers hosts see in DownloadComplete's
// ErrorNumber, in the numbering the component's interface has always used.
namespace ReadError {
enum : int {
    None = 0,
    FileNotFound = 53,                  // the address names nothing (404, missing local file)
    RefusesToCancel = 688,              // cancel of a read the reader no longer runs
    Busy = 689,                         // the reader can not take the read now; try again
    InvalidAddress = -2147024890,       // not an address the reader can read
    Stopped = -2147024882,              // the read was stopped before it ended
    HostNotResolved = -2147012889,      // the host name is unknown (or there is no network)
    TimedOut = -2147012894,             // no data arrived within the idle time-out
    ConnectionFailed = -2147012867,     // refused, reset or lost connection
    Failed = -2147467259,               // any other failure; the text says what
};
}

// Limits of one read beyond the reader's idle time-out, so that a server that trickles or
// answers without end can not hold a read for ever; 0 leaves a limit out. A read past a time
// limit fails with TimedOut, one past maxBytes with Failed.
struct ReadLimits
{
    int totalTimeoutMs = 0; // the read must have ended this long after its start
    qint64 maxBytes = 0;    // the most data the read may bring
    // Fewer than lowSpeedBytes arriving within any lowSpeedSeconds ends the read.
    int lowSpeedBytes = 0;
    int lowSpeedSeconds = 0;
    // A short answer of a service (see NetworkAccess::ServiceAnswerAttribute), not a file.
    bool serviceAnswer = false;
};

struct ReadStart
{
    quint64 read = 0;  // the read's number, 0 when it did not start
    int error = ReadError::None;
    QString errorText;
};

struct ReadProgress
{
    quint64 read = 0;
    QString key;
    int statusCode = 0;
    QString statusText;
    qint64 bytesRead = 0;
    qint64 bytesTotal = 0; // 0 while the size is not known
};

struct ReadCompletion
{
    quint64 read = 0;
    QString key;
    int status = 0; // 0: the read failed; 1: the whole data is in localFile
    int error = ReadError::None;
    QString errorText;
    qint64 bytesRead = 0;
    QString localFile;

    // The data of a successful read, read from its local file. On failure the result is
    // empty and error (when given) receives FileNotFound, or Failed for a file too large
    // to be held in memory or one that can not be read.
    QByteArray data(int *error = nullptr, QString *errorText = nullptr) const;
};

// Reads addresses in the background, each into a local file of its own, and reports on
// the reads through signals delivered from the event loop (never from inside start() or
// cancel()). A read is started under a key chosen by the caller; several reads may share
// a key, so each read also gets a number, which its reports carry and by which it is
// cancelled. A read that is not cancelled ends with exactly one completion report; a
// cancelled read reports nothing more.
//
// Progress reports: FindingResource, then Connecting (when the host's address is known),
// then, once the answer begins, MimeTypeAvailable, BeginDownloadData and
// CacheFileNameAvailable naming the local file, then DownloadingData as data arrives, and
// EndDownloadData. Every report carries the bytes read so far and the total size (0 while
// unknown).
class AsyncReader : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~AsyncReader() override;

    // Starts a read of address under key, within limits. Returns its number, or the failure
    // that kept it from starting (InvalidAddress, FileNotFound for a missing local file, Busy,
    // Failed).
    virtual ReadStart start(const QString &key, const QUrl &address, int options, const ReadLimits &limits = {}) = 0;
    // Stops a running read; nothing more is reported for it. RefusesToCancel when the
    // reader does not run that read (any more).
    virtual int cancel(quint64 read) = 0;
    // The read's data is no longer wanted: a running read is stopped and its local file is
    // deleted.
    virtual void discard(quint64 read) = 0;
    // True while the read runs or its completion has not been delivered yet.
    virtual bool isActive(quint64 read) const = 0;

Q_SIGNALS:
    void progress(const Parlon::ReadProgress &report);
    void completed(const Parlon::ReadCompletion &report);
};

} // namespace Parlon
