// SPDX-License-Identifier: MIT
#pragma once

#include "download_record.h"

#include <QObject>
#include <QString>

namespace Parlon {

class DownloadHost;

// Why a download could not be saved: a number of RuntimeError and its description.
struct SaveFailure
{
    int number = 0;
    QString description;
};

// What becomes of a finished download in download-manager mode: the file it goes to, and
// how the read's data gets there without ever leaving a half-written target. The download
// list owns it and decides when to report and what to tell the user.
//
// chooseTarget lets events run (the save dialog, a failed folder's message box): the list,
// and this object with it, may be gone when it returns.
class FileDelivery : public QObject
{
    Q_OBJECT

public:
    explicit FileDelivery(DownloadHost &host, QObject *list);

    // The file the record's data goes to, in record.SaveToFile: the record's own target with
    // its missing folders made, or, when it has none, the source's name in the working folder
    // (or what the save dialog gives, when the record asks for it), or "Download <ID>" when
    // that name is not a valid file name. False when this object went away meanwhile.
    bool chooseTarget(DownloadRecord &record, const QString &source);
    // The data of source put into record.SaveToFile, with a backup of an existing target
    // when the record asks for one; the failure, number 0 when none.
    SaveFailure place(const DownloadRecord &record, const QString &source) const;
    // The saved file opened with the program the desktop associates with its type, as a
    // document: even a program file is never started.
    static void open(const QString &file);

private:
    // False when this object went away meanwhile.
    bool makeTargetFolders(const DownloadRecord &record);
    bool nameTarget(DownloadRecord &record, const QString &source);
    QString fallbackTarget(const DownloadRecord &record) const;
    // The numbered backup of an existing target, made beside it (the target stays).
    SaveFailure backUp(const QString &target) const;

    DownloadHost &d;
};

} // namespace Parlon
