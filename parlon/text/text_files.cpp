// SPDX-License-Identifier: MIT
#include "text_files.h"

#include "core/interface_text.h"
#include "platform/file_system.h"
#include "platform/message_boxes.h"
#include "platform/system_error.h"

#include <QPointer>

#include <algorithm>
#include <cerrno>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {


constexpr int HighestBackupNumber = 32767; // the counter is a 16-bit integer
constexpr int LongestFileName = 259;
// A whole text in memory, twice over while it is decoded: beyond this a file is refused
// rather than risking the process.
constexpr qint64 LargestLoadedFileBytes = qint64(512) * 1024 * 1024;

QString unknownCharset(int charset)
{
    return u"The charset number %1 is unknown; the charsets are numbered 0 to %2."_s.arg(charset).arg(Charsets::Count - 1);
}

QString backupName(const QString &file, const QString &extension, int number)
{
    return file + " [Backup "_L1 + QString::number(number) + "]."_L1 + extension;
}

} // namespace

void TextFiles::reportFailure(int textIndex, const QString &file, const QString &description, int code)
{
    QString text = d.interfaceText(textIndex) + ":\n"_L1 + file + "\n\n"_L1 + description;
    if (code != 0)
        text += u'\n' + SystemError::text(code);
    d.state().errorText = text;
    if (!d.translationRunning())
        d.showMessage(text, MessageBoxStyle::IconCritical);
}

std::optional<QString> TextFiles::load(const QString &file, int charset)
{
    const auto failed = [&](const QString &description, int code) {
        reportFailure(InterfaceText::CanNotLoadFile, file, description, code);
        return std::nullopt;
    };
    if (Charsets::name(charset).isEmpty())
        return failed(unknownCharset(charset), 0);
    QByteArray bytes;
    if (const int code = FileSystem::readFile(file, bytes, LargestLoadedFileBytes)) {
        if (code == EINVAL)
            return failed(u"It is not a regular file."_s, 0);
        if (code == EFBIG)
            return failed(u"The file is larger than %1 bytes."_s.arg(LargestLoadedFileBytes), 0);
        return failed(u"The file could not be read."_s, code);
    }
    std::optional<QString> text = Charsets::decode(bytes, charset);
    if (!text)
        return failed(u"The file could not be read as %1."_s.arg(Charsets::name(charset)), 0);
    return text;
}

bool TextFiles::save(const QString &file, const QString &text, int charset, bool noPromptIfExists,
                     bool createBackupIfExists)
{
    if (Charsets::name(charset).isEmpty())
        return saveFailed(file, unknownCharset(charset), 0);
    const std::optional<QByteArray> bytes = Charsets::encode(text, charset);
    if (!bytes)
        return saveFailed(file, u"The text could not be written as %1."_s.arg(Charsets::name(charset)), 0);

    // A symbolic link stays a link: the file it names is the one saved, beside which the
    // temporary file and the backups go.
    QString target;
    if (const int code = FileSystem::followLinks(file, target))
        return saveFailed(file, u"The file could not be created."_s, code);
    const bool existed = fileExists(target);

    // The new content goes to a file beside the old one first; only when it is all on the
    // disk is the old file dealt with, so a full disk never costs the old content. A folder
    // that takes no new file may still hold a file that can be written: that one is written
    // in place, once the backup rules are satisfied.
    FileSystem::TemporaryFile newFile;
    bool inPlace = false;
    if (const int code = newFile.create(target)) {
        if (!existed || (code != EACCES && code != EPERM))
            return saveFailed(file, u"The file could not be created."_s, code);
        inPlace = true;
    } else {
        // The new file takes the old one's place with its permissions, owner and group.
        if (existed)
            newFile.copyModeAndOwnerFrom(target);
        if (const int writeCode = newFile.writeAndClose(*bytes))
            return saveFailed(file, u"The file could not be written."_s, writeCode);
    }

    OldFile oldFile;
    if (existed) {
        const std::optional<OldFile> settled = settleOldFile(file, target, noPromptIfExists, createBackupIfExists);
        if (!settled)
            return false;
        oldFile = *settled;
    }
    return putInPlace(file, target, newFile, inPlace ? &*bytes : nullptr, oldFile);
}

bool TextFiles::saveFailed(const QString &file, const QString &description, int code)
{
    reportFailure(InterfaceText::CanNotSaveFile, file, description, code);
    return false;
}

std::optional<TextFiles::OldFile> TextFiles::settleOldFile(const QString &file, const QString &target,
                                                           bool noPromptIfExists, bool createBackupIfExists)
{
    OldFile oldFile;
    if (createBackupIfExists) {
        bool backedUp = false;
        backup(target, false, {}, &backedUp, true);
        oldFile.replace = backedUp;
        oldFile.backupRefused = !backedUp;
        return oldFile;
    }
    if (noPromptIfExists || d.state().silentMode) {
        oldFile.replace = true; // the old file goes without asking
        return oldFile;
    }
    // The question lets events run; the component may be gone when it returns.
    const QPointer<QObject> alive(d.lifetime());
    const int answer = d.showMessage(file + "\n\n"_L1 + d.interfaceText(InterfaceText::FileExistsOverwrite),
                                     MessageBoxStyle::YesNoCancel | MessageBoxStyle::IconWarning
                                             | MessageBoxStyle::DefaultButton2);
    if (!alive)
        return std::nullopt;
    if (answer == MessageBoxAnswer::Yes) {
        oldFile.replace = true;
        return oldFile;
    }
    if (answer != MessageBoxAnswer::No)
        return std::nullopt; // Cancel (or no answer): nothing is written, and that is no error
    bool backedUp = false;
    const QString backupFile = backup(target, false, {}, &backedUp, true);
    if (!alive)
        return std::nullopt;
    oldFile.replace = backedUp;
    oldFile.backupRefused = !backedUp;
    if (backedUp) {
        d.showMessage(file + u'\n' + d.interfaceText(InterfaceText::SavedAsBackup) + u'\n' + backupFile,
                      MessageBoxStyle::IconInformation);
        if (!alive)
            return std::nullopt;
    }
    return oldFile;
}

bool TextFiles::putInPlace(const QString &file, const QString &target, FileSystem::TemporaryFile &newFile,
                           const QByteArray *inPlaceBytes, const OldFile &oldFile)
{
    if (inPlaceBytes) {
        if (oldFile.backupRefused)
            return saveFailed(file, u"The file already exists and could not be backed up."_s, EEXIST);
        if (const int code = FileSystem::writeInPlace(target, *inPlaceBytes))
            return saveFailed(file, u"The file could not be written."_s, code);
        return true;
    }
    // The backup is a second name of the old file (or a copy), so the target exists at every
    // moment: the complete new file is renamed over it in one step. Without a backup where one
    // was asked for, the old file still standing there refuses the save.
    if (const int code = newFile.moveTo(target, oldFile.replace)) {
        return saveFailed(file,
                          code == EEXIST ? u"The file already exists and could not be moved out of the way."_s
                                         : u"The file could not be created."_s,
                          code);
    }
    return true;
}

QString TextFiles::backup(const QString &file, bool showMsgBox, const QString &extension, bool *succeeded,
                          bool keepOriginal)
{
    if (succeeded)
        *succeeded = false;
    const QString suffix = extension.isEmpty() ? file.right(3) : extension;
    QString tried;
    bool moved = false;
    // Each name is tried without replacing, so that no file that appears meanwhile is
    // overwritten.
    for (int number = 1; number <= HighestBackupNumber; ++number) {
        tried = backupName(file, suffix, number);
        const int code = keepOriginal ? FileSystem::linkOrCopyNoReplace(file, tried)
                                      : FileSystem::renameNoReplace(file, tried);
        if (code == 0) {
            moved = true;
            break;
        }
        if (code != EEXIST)
            break;
    }
    if (moved) {
        if (succeeded)
            *succeeded = true;
        if (showMsgBox) {
            d.showMessage(d.interfaceText(InterfaceText::TheLanguageFile) + u'\n' + file + u'\n' + d.interfaceText(InterfaceText::LanguageFileBackedUp)
                                + ":\n"_L1 + tried,
                        MessageBoxStyle::IconInformation);
        }
        return tried;
    }

    const bool stillThere = fileExists(file) || folderExists(file);
    const QString text = stillThere
            ? d.interfaceText(InterfaceText::BackupFileLocked) + "\n\n"_L1 + file + u'\n' + tried
            : d.interfaceText(InterfaceText::CanNotFindTheFile) + ": "_L1 + file;
    if (showMsgBox || !d.state().silentMode) {
        d.showMessage(text, MessageBoxStyle::IconCritical);
        return {};
    }
    return QString(text).replace(u'\n', u' ');
}

bool TextFiles::fileExists(const QString &file) const
{
    return FileSystem::isFile(file);
}

bool TextFiles::folderExists(const QString &folder) const
{
    return FileSystem::isDirectory(folder);
}

bool TextFiles::makeDir(const QString &path)
{
    int code = FileSystem::makeDirectory(path);
    // Something already there is fine when it is a folder; a file in the way is no folder.
    if (code == EEXIST && FileSystem::isDirectory(path))
        return true;
    if (code == 0)
        return true;
    SystemError::record(code);
    d.showMessage(SystemError::text(code), MessageBoxStyle::IconCritical);
    return false;
}

bool TextFiles::fileNameValid(const QString &name) const
{
    // Whole paths are tested: "/" separates folders here, and "\" is forbidden in its place.
    static const QString forbidden = u"\\*?<>|'\""_s;
    if (name.size() > LongestFileName)
        return false;
    return std::none_of(name.cbegin(), name.cend(), [](QChar c) { return forbidden.contains(c); });
}

std::optional<QByteArray> TextFiles::readBytes(const QString &file) const
{
    QByteArray bytes;
    if (FileSystem::readFile(file, bytes) != 0 || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

bool TextFiles::writeBytes(const QString &file, const QByteArray &bytes) const
{
    // An empty array has no first element to write: the file is left as it was.
    if (bytes.isEmpty())
        return false;
    FileSystem::TemporaryFile newFile;
    if (newFile.create(file) != 0)
        return false;
    if (FileSystem::isFile(file))
        newFile.copyModeAndOwnerFrom(file);
    return newFile.writeAndClose(bytes) == 0 && newFile.moveTo(file, true) == 0;
}

} // namespace Parlon
