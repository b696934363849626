// SPDX-License-Identifier: MIT
#include "file_delivery.h"

#include "download_texts.h"
#include "download_host.h"
#include "platform/platform.h"
#include "platform/shell.h"
#include "platform/system_error.h"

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

} // namespace

FileDelivery::FileDelivery(DownloadHost &host, QObject *list)
    : QObject(list)
    , d(host)
{
}

void FileDelivery::open(const QString &file)
{
    // A file: link hands the file over as a document.
    const QString link = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toString(QUrl::FullyEncoded);
    Platform::instance()->shell().start(Shell::opener(), {link}, LaunchOptions{1, false});
}

bool FileDelivery::chooseTarget(DownloadRecord &record, const QString &source)
{
    const QPointer<FileDelivery> self(this);
    const bool chosen = record.SaveToFile.isEmpty() ? nameTarget(record, source) : makeTargetFolders(record);
    if (!self || !chosen)
        return false;
    if (record.SaveToFile.isEmpty() || !d.fileNameValid(record.SaveToFile))
        record.SaveToFile = fallbackTarget(record);
    return true;
}


bool FileDelivery::makeTargetFolders(const DownloadRecord &record)
{
    // Every missing folder on the way to the target is made; the walk stops at the first one
    // that can not be.
    const QPointer<FileDelivery> self(this);
    const QStringList pieces = record.SaveToFile.split(Separator);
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

bool FileDelivery::nameTarget(DownloadRecord &record, const QString &source)
{
    const QPointer<FileDelivery> self(this);
    const QString name = source.section(Separator, -1);
    const QString extension = name.contains(u'.') ? name.section(u'.', -1) : QString();
    const QString defaultExtension = extension.size() > 4 ? QString() : extension;
    // A name that could lead out of the working folder, or means none, is not taken.
    record.SaveToFile = isUsableName(name) ? d.state().pathKiv + name : QString();
    if (record.ShowSaveAsWhenDownloaded) {
        const QString chosen = d.chooseSaveFile(d.interfaceText(InterfaceText::SaveDownloadedFileAs),
                                                d.state().pathKiv, name, defaultExtension);
        if (!self)
            return false;
        if (!chosen.isEmpty())
            record.SaveToFile = chosen;
    }
    return true;
}

QString FileDelivery::fallbackTarget(const DownloadRecord &record) const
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

SaveFailure FileDelivery::backUp(const QString &target) const
{
    if (!d.fileExists(target))
        return {};
    const QString fileName = target.section(Separator, -1);
    const QString extension = fileName.section(u'.', -1);
    bool succeeded = false;
    d.fileDoBackup(target, false, extension.size() > 4 ? QString() : extension, &succeeded, true);
    if (!succeeded)
        return {RuntimeError::FileAlreadyExists, runtimeErrorText(RuntimeError::FileAlreadyExists)};
    return {};
}

SaveFailure FileDelivery::place(const DownloadRecord &record, const QString &source) const
{
    // The new content is written beside the target and renamed onto it when complete, so a
    // failure leaves the old target as it was, never a truncated file. When the record asks
    // for a backup, the numbered backup is made as a second link to the old target (or a
    // copy), which leaves the target in place: the target exists at every moment, even when
    // the process is killed between the backup and the rename.
    const QString target = record.SaveToFile;
    const QFileInfo targetInfo(target);
    if (targetInfo.isDir())
        return {RuntimeError::PathFileAccess, runtimeErrorText(RuntimeError::PathFileAccess)};
    if (!QFileInfo(source).isFile())
        return {RuntimeError::FileNotFound, runtimeErrorText(RuntimeError::FileNotFound)};
    if (QFileInfo(source).canonicalFilePath() == targetInfo.canonicalFilePath())
        return {}; // the data is there already

    const auto backUpIfAsked = [&]() -> SaveFailure {
        return record.CreateBackupIfFileExists ? backUp(target) : SaveFailure();
    };
    const auto withoutExecution = [&] {
        // A downloaded file is data: it never becomes a program by being saved.
        const QFileDevice::Permissions execute =
                QFileDevice::ExeOwner | QFileDevice::ExeUser | QFileDevice::ExeGroup | QFileDevice::ExeOther;
        QFile::setPermissions(target, QFile::permissions(target) & ~execute);
    };

    if (record.DeleteCachedDataWhenDone) {
        // Within one file system the data moves by a rename, which can not be half done.
        if (const SaveFailure failed = backUpIfAsked(); failed.number != 0)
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
    if (const SaveFailure failed = backUpIfAsked(); failed.number != 0) {
        output.cancelWriting();
        return failed;
    }
    if (!output.commit())
        return failureFromErrno(errno);
    withoutExecution();
    if (record.DeleteCachedDataWhenDone)
        QFile::remove(source);
    return {};
}

} // namespace Parlon
