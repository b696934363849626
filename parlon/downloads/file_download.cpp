// SPDX-License-Identifier: MIT
// Saving a finished download (download-manager mode): where the data goes, how it gets
// there without ever leaving a half-written target, and what the host is told.

#include "download_queue.h"

#include "download_texts.h"
#include "download_host.h"
#include "platform/message_boxes.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/system_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QUrl>

#include <cerrno>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

// Paths on this platform are split and joined at "/".
constexpr QChar Separator = u'/';
constexpr qint64 CopyChunkBytes = 1024 * 1024;

SaveFailure failureFromErrno(int code)
{
    SystemError::record(code);
    switch (code) {
    case ENOENT:
    case ENOTDIR:
        return {RuntimeError::PathNotFound, runtimeErrorText(RuntimeError::PathNotFound)};
    case ENOSPC:
    case EDQUOT:
        return {RuntimeError::DiskFull, runtimeErrorText(RuntimeError::DiskFull)};
    default:
        return {RuntimeError::PathFileAccess, runtimeErrorText(RuntimeError::PathFileAccess)};
    }
}

// A name taken from an address or a local file that may stand as a file name in the
// working folder: one piece, not a way out of it.
bool isUsableName(const QString &name)
{
    if (name.isEmpty() || name == "."_L1 || name == ".."_L1)
        return false;
    for (const QChar c : name) {
        if (c == Separator || c == u'\\' || c.unicode() < 0x20)
            return false;
    }
    return true;
}

// Opens a saved file with the program the desktop associates with its type. The file is
// handed over as a document (a file: link), so that even a program file is never started.
void openWithAssociatedProgram(const QString &file)
{
    const QString link = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
    Platform::instance()->shell().start(Shell::opener(), {link}, LaunchOptions{1, false});
}

} // namespace

void DownloadQueue::fileDownload(const Record &record)
{
    const QPointer<DownloadQueue> self(this);
    InUse use(*this);
    SaveFailure failure;
    const QString source = !record->AsyncReadTempFile.isEmpty() ? record->AsyncReadTempFile : record->URL;
    if (!record->DontSaveFile) {
        const bool targetChosen = record->SaveToFile.isEmpty() ? nameTarget(record, source) : makeTargetFolders(record);
        if (!self || !targetChosen)
            return;
        if (record->SaveToFile.isEmpty() || !d.fileNameValid(record->SaveToFile))
            record->SaveToFile = fallbackTarget(*record);
        failure = placeFile(record, source);
        if (!self)
            return;
    }
    if (failure.number == 0) {
        fileDelivered(record);
        return;
    }
    QString message = "FileDownload(), "_L1 + d.interfaceText(InterfaceText::DidReturnErrorNumber) + u' '
            + QString::number(failure.number) + ", "_L1 + failure.description;
    if (failure.number == RuntimeError::PathFileAccess)
        message += u'\n' + record->SaveToFile;
    d.state().errorText = message;
    d.showMessage(message, MessageBoxStyle::IconCritical);
}

bool DownloadQueue::makeTargetFolders(const Record &record)
{
    // Every missing folder on the way to the target is made; the walk stops at the first one
    // that can not be.
    const QPointer<DownloadQueue> self(this);
    const QStringList pieces = record->SaveToFile.split(Separator);
    QString folder;
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        folder += pieces.at(i) + Separator;
        if (folder == QString(Separator) || d.folderExists(folder))
            continue;
        const bool made = d.makeDir(folder);
        if (!self)
            return false;
        if (!made)
            break;
    }
    return true;
}

bool DownloadQueue::nameTarget(const Record &record, const QString &source)
{
    const QPointer<DownloadQueue> self(this);
    const QString name = source.section(Separator, -1);
    const QString extension = name.contains(u'.') ? name.section(u'.', -1) : QString();
    const QString defaultExtension = extension.size() > 4 ? QString() : extension;
    // A name that could lead out of the working folder, or means none, is not taken.
    record->SaveToFile = isUsableName(name) ? d.state().pathKiv + name : QString();
    if (record->ShowSaveAsWhenDownloaded) {
        const QString chosen = d.chooseSaveFile(d.interfaceText(InterfaceText::SaveDownloadedFileAs),
                                                d.state().pathKiv, name, defaultExtension);
        if (!self)
            return false;
        if (!chosen.isEmpty())
            record->SaveToFile = chosen;
    }
    return true;
}

QString DownloadQueue::fallbackTarget(const DownloadRecord &record) const
{
    QString target = d.state().pathKiv + "Download "_L1 + record.ID;
    const QString url = record.URL.toLower();
    if (url.contains("zip"_L1))
        target += ".zip"_L1;
    else if (url.contains("exe"_L1))
        target += ".exe"_L1;
    else if (url.contains("rar"_L1))
        target += ".rar"_L1;
    return target;
}

void DownloadQueue::fileDelivered(const Record &record)
{
    const QPointer<DownloadQueue> self(this);
    record->Status = DownloadStatus::Complete;
    reportDownloads({});
    if (!self)
        return;
    if (record->RunFileWhenDownloaded && !record->SaveToFile.isEmpty())
        openWithAssociatedProgram(record->SaveToFile);

    QString result = d.interfaceText(InterfaceText::Done) + u' ' + d.formatKMG(record->DownloadedBytes, true);
    if (record->DontSaveFile)
        result += u' ' + lower(InterfaceText::Downloaded);
    else
        result += u' ' + d.interfaceText(InterfaceText::DownloadedAndSavedTo) + " '"_L1
                + d.stripPathText(record->SaveToFile, 50, QString(Separator)) + u'\'';
    result += u'.';
    if (!record->ReturnDataInByteArray)
        record->DataByteArray = QByteArray(1, '\0');

    int milliseconds = tickNow() - record->StartTick;
    int errorNumber = 0;
    m_reporter->recordComplete(*record, &result, &milliseconds, &countDownloading, &errorNumber);
    if (!self)
        return;

    if (record->ShowMsgboxResult) {
        if (record->RunFileWhenDownloaded || record->DontSaveFile) {
            d.showMessage(result, MessageBoxStyle::IconInformation);
        } else {
            const int answer = d.showMessage(result + "\n\n"_L1 + d.interfaceText(InterfaceText::DoYouWantToOpen),
                                             MessageBoxStyle::IconQuestion | MessageBoxStyle::YesNo);
            if (self && answer == MessageBoxAnswer::Yes && !record->SaveToFile.isEmpty())
                openWithAssociatedProgram(record->SaveToFile);
        }
        if (!self)
            return;
    }
    record->DataByteArray = QByteArray(1, '\0');
    if (record->KillFileWhenDownloaded && !record->DontSaveFile)
        QFile::remove(record->SaveToFile);
}

SaveFailure DownloadQueue::placeFile(const Record &record, const QString &source)
{
    // The new content is written beside the target and renamed onto it when complete, so a
    // failure leaves the old target as it was, never a truncated file. When the record asks
    // for a backup, the numbered backup is made as a second link to the old target (or a
    // copy), which leaves the target in place: the target exists at every moment, even when
    // the process is killed between the backup and the rename.
    const QString target = record->SaveToFile;
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return {RuntimeError::PathFileAccess, runtimeErrorText(RuntimeError::PathFileAccess)};
    if (!QFileInfo(source).isFile())
        return {RuntimeError::FileNotFound, runtimeErrorText(RuntimeError::FileNotFound)};
    if (QFileInfo(source).canonicalFilePath() == targetInfo.canonicalFilePath())
        return {}; // the data is there already

    const auto backUp = [&]() -> SaveFailure {
        if (!record->CreateBackupIfFileExists || !d.fileExists(target))
            return {};
        const QString fileName = target.section(Separator, -1);
        const QString extension = fileName.section(u'.', -1);
        bool succeeded = false;
        d.fileDoBackup(target, false, extension.size() > 4 ? QString() : extension, &succeeded, true);
        if (!succeeded)
            return {RuntimeError::FileAlreadyExists, runtimeErrorText(RuntimeError::FileAlreadyExists)};
        return {};
    };
    const auto withoutExecution = [&] {
        // A downloaded file is data: it never becomes a program by being saved.
        const QFileDevice::Permissions execute =
                QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QFile::setPermissions(target, QFile::permissions(target) & ~execute);
    };

    if (record->DeleteCachedDataWhenDone) {
        // Within one file system the data moves by a rename, which can not be half done.
        if (const SaveFailure failed = backUp(); failed.number != 0)
            return failed;
        if (std::rename(QFile::encodeName(source).constData(), QFile::encodeName(target).constData()) == 0) {
            SystemError::record(0);
            withoutExecution();
            return {};
        }
        if (errno != EXDEV)
            return failureFromErrno(errno);
    }

    QFile input(source);
    if (!input.open(QIODevice::ReadOnly))
        return failureFromErrno(errno);
    QSaveFile output(target);
    if (!output.open(QIODevice::WriteOnly))
        return failureFromErrno(errno);
    while (!input.atEnd()) {
        const QByteArray chunk = input.read(CopyChunkBytes);
        if (chunk.isEmpty() && input.error() != QFileDevice::NoError) {
            output.cancelWriting();
            return {RuntimeError::PathFileAccess, runtimeErrorText(RuntimeError::PathFileAccess)};
        }
        if (output.write(chunk) != chunk.size()) {
            const int code = errno;
            output.cancelWriting();
            return failureFromErrno(code);
        }
    }
    if (const SaveFailure failed = backUp(); failed.number != 0) {
        output.cancelWriting();
        return failed;
    }
    if (!output.commit())
        return failureFromErrno(errno);
    withoutExecution();
    if (record->DeleteCachedDataWhenDone)
        QFile::remove(source);
    return {};
}

} // namespace Parlon
