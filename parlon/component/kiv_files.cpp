// SPDX-License-Identifier: MIT
// The file members of the component, which hand the work to the text subsystem's TextFiles.

#include "kiv.h"
#include "kiv_p.h"
#include "optional_arguments.h"

#include <limits>

namespace Parlon {

QString Kiv::FileLoad(QString *sFile, int *RetValLOF, int *Charset)
{
    const std::optional<QString> text = d->files.load(valueOr(sFile), valueOr(Charset, Utf8));
    if (!text)
        return {};
    if (RetValLOF)
        *RetValLOF = int(qMin<qsizetype>(2 * text->size(), std::numeric_limits<int>::max()));
    return *text;
}

bool Kiv::FileSave(QString *sFile, QString *sText, int *Charset, bool *NoPromtIfExists, bool *CreateBackupIfExists)
{
    return d->files.save(valueOr(sFile), valueOr(sText), valueOr(Charset, Utf8),
                       valueOr(NoPromtIfExists, true), valueOr(CreateBackupIfExists, true));
}

QString Kiv::FileDoBackup(QString *sFile, bool *ShowMsgBox, const QString &Extension)
{
    return d->files.backup(valueOr(sFile), ShowMsgBox && *ShowMsgBox, Extension);
}

bool Kiv::ByteArrayRead(QString *FromFile, QByteArray *ByteArray)
{
    const std::optional<QByteArray> bytes = d->files.readBytes(valueOr(FromFile));
    if (!bytes || !ByteArray)
        return false;
    *ByteArray = *bytes;
    return true;
}

bool Kiv::ByteArrayWrite(QString *ToFile, QByteArray *ByteArray)
{
    return ToFile && ByteArray && d->files.writeBytes(*ToFile, *ByteArray);
}

bool Kiv::FileExists(QString *File)
{
    return File && d->files.fileExists(*File);
}

bool Kiv::FolderExists(QString *Folder)
{
    return Folder && d->files.folderExists(*Folder);
}

bool Kiv::MakeDir(const QString &Path)
{
    return d->files.makeDir(Path);
}

bool Kiv::FileNameValid(QString *sFileName)
{
    return d->files.fileNameValid(valueOr(sFileName));
}

} // namespace Parlon
