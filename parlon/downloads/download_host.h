// SPDX-License-Identifier: MIT
#pragma once

#include "core/component_services.h"
#include "core/outcome.h"

#include <QString>
#include <QVariant>

class QNetworkAccessManager;

namespace Parlon {

// What the download list has to tell the user. The list words it (the outcome's text); the
// component shows it in the message box that suits the moment.
enum class DownloadNotice {
    StartRefused,     // a read could not be started
    Cancelled,        // one download was cancelled by its index, ID or address
    CancelRefused,    // the reader would not stop a read
    DownloadsAborted, // the cancel of every ongoing download has ended (download-manager mode)
    ReadFailed,       // a read failed (download-manager mode); the kind tells a lost connection
    CompletionFailed, // the data of a finished read could not be taken
    SaveFailed,       // a finished download could not be saved
    Delivered,        // a download is done and its record asks to be told
};

// What the download list needs of the component beyond where it works: the network access it
// reads through, the connection test, the file routines that saving a download uses, the
// formatting of its reports, the save dialog, and the user told of its outcomes. The list
// shows nothing itself.
class DownloadHost : public virtual ComponentContext
{
public:
    virtual QNetworkAccessManager *network() = 0;
    // True when the provider's root answers a fresh request within the connection time-out.
    virtual bool internetConnected() = 0;

    // Tells the user of a notice. Lets pending events run: the list may be gone when it
    // returns.
    virtual void tellUser(DownloadNotice notice, const Outcome &outcome) = 0;
    // Asks the user whether the file of a delivered download (the outcome tells of it)
    // should be opened; true for yes. Lets pending events run.
    virtual bool askToOpen(const Outcome &delivered) = 0;

    virtual bool fileExists(const QString &file) const = 0;
    virtual bool folderExists(const QString &folder) const = 0;
    virtual bool fileNameValid(const QString &name) const = 0;
    // Renames file to its next numbered backup, or with keepOriginal gives the backup the
    // file's content and leaves the file in place; succeeded tells whether it was done.
    virtual QString fileDoBackup(const QString &file, bool showMsgBox, const QString &extension,
                                 bool *succeeded, bool keepOriginal) = 0;
    virtual QString formatKMG(const QVariant &number, bool isByte) const = 0;
    virtual QString formatSecToHMS(int seconds, bool isMilliSeconds, bool showDecimal) const = 0;
    virtual QString stripPathText(const QString &file, int maxLength, const QString &splitChr) const = 0;
    // The save dialog of a finished download; the chosen file, empty when cancelled.
    virtual QString chooseSaveFile(const QString &title, const QString &folder, const QString &defaultName,
                                   const QString &defaultExtension) = 0;
};

} // namespace Parlon
