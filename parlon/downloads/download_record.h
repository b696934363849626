// SPDX-License-Identifier: MIT
#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace Parlon {

// Status codes of a download. They share the numbers of the message-box answers, which is
// how hosts have always typed them.
namespace DownloadStatus {
enum : int {
    Empty = 0,        // the slot holds no download
    Downloading = 1,  // the reader has reported the size of the data
    Interrupted = 2,  // start or read failed, cancelled, or completion handling failed
    QueuedAgain = 4,  // handling a progress report failed
    Complete = 6,
    Queued = 7,       // created and started; the size is not known yet
};
}

// The options of a download, as DownloadFile takes them.
struct DownloadOptions
{
    bool dontSaveFile = false;
    bool runFileWhenDownloaded = false;
    bool showSaveAsWhenDownloaded = false;
    bool killFileWhenDownloaded = false;
    bool createBackupIfFileExists = true;
    bool showMsgboxResult = false;
    bool returnDataInByteArray = false;
    bool deleteCachedDataWhenDone = false;
    // A request of the component to its service rather than a host's download: it gets the
    // service requests' total time and answer size limits instead of the low-speed limit.
    bool serviceRequest = false;
};

// One download. The fields carry the interface's names because hosts are handed them by
// reference in DownloadDetails and DownloadComplete, and what a host writes there governs
// the rest of the download.
struct DownloadRecord
{
    QString ID;                    // key of the read: the tick count at creation, in decimal
    int Status = DownloadStatus::Empty;
    QString URL;
    QString SaveToFile;            // the target; FileDownload puts the file written here
    QString AsyncReadURL;          // text of the last progress report 1 (the host)
    QString AsyncReadFromIP;       // text of the last progress report 2 (its address)
    QString AsyncReadTempFile;     // text of the last progress report 4 or 14 (the local file)
    QString AsyncReadFileType;     // text of the last progress report 13 (the MIME type)
    int AsyncStatusCode = 0;
    int AsyncMode = 0;
    int FileSizeBytes = 0;
    int DownloadedBytes = 0;
    short PercentCompleted = 0;
    int BytesPerSec = 0;
    QDateTime StartTime;
    int StartTick = 0;
    int LastTick = 0;
    QByteArray DataByteArray;
    bool DontSaveFile = false;
    bool RunFileWhenDownloaded = false;
    bool ShowSaveAsWhenDownloaded = false;
    bool KillFileWhenDownloaded = false;
    bool CreateBackupIfFileExists = true;
    bool ShowMsgboxResult = false;
    bool ReturnDataInByteArray = false;
    bool DeleteCachedDataWhenDone = false;

    // The number of the record's read in the reader (two records created in the same
    // millisecond share an ID, never a read); 0 when no read was started.
    quint64 read = 0;
    // Why the download was interrupted (Status 2), for the list's users to decide by; a
    // success while it runs or once it is complete.
    Outcome ending;
};

} // namespace Parlon
