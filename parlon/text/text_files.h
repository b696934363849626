// SPDX-License-Identifier: MIT
#pragma once

#include "charsets.h"

#include "core/component_services.h"
#include "platform/file_system.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace Parlon {

// The component's files: whole text files in twenty charsets, numbered backups, byte arrays,
// existence tests, folders and file names. Failures go to the shared error text and, as each
// routine says, to the user (not while a translation runs).
class TextFiles
{
public:
    explicit TextFiles(ComponentServices &host) : d(host) {}

    // The text of a file in a charset (Kiv::Charsets, default UTF-8, whose byte-order mark is
    // dropped); on failure nothing, with the load error in errorText and shown unless translating.
    std::optional<QString> load(const QString &file, int charset = Charsets::Utf8);
    // Saves text as a new file (UTF-8 with a byte-order mark by default); an existing file is
    // moved to a numbered backup, or replaced after asking, as the options say. The old
    // content is never lost: the new one is written beside it first. False on failure or Cancel.
    bool save(const QString &file, const QString &text, int charset = Charsets::Utf8, bool noPromptIfExists = true,
              bool createBackupIfExists = true);
    // Renames file to "file [Backup n].ext" (ext: the last three characters when empty) and
    // returns that name; on failure an empty string after showing the error, or in silent mode
    // (showMsgBox false) the error text. succeeded tells which. keepOriginal makes the backup a
    // second link to the file (or a copy) instead, so that file stays where it is.
    QString backup(const QString &file, bool showMsgBox = false, const QString &extension = {},
                   bool *succeeded = nullptr, bool keepOriginal = false);
    // An existing regular file; an existing directory.
    bool fileExists(const QString &file) const;
    bool folderExists(const QString &folder) const;
    // Creates one folder (its parent must exist); shows the system's text on failure.
    bool makeDir(const QString &path);
    // False for names of 260 characters or more and names holding \ * ? < > | ' or ".
    bool fileNameValid(const QString &name) const;
    // A whole file's bytes; nothing for an empty or unreadable file. No message.
    std::optional<QByteArray> readBytes(const QString &file) const;
    // Replaces the file with exactly these bytes (never half-written); false when empty or
    // failed. No message.
    bool writeBytes(const QString &file, const QByteArray &bytes) const;

private:
    // The load or save error: stored in the error text and shown unless a translation runs.
    void reportFailure(int textIndex, const QString &file, const QString &description, int code);
    bool saveFailed(const QString &file, const QString &description, int code);

    // What becomes of the file that stood where a text is saved.
    struct OldFile
    {
        bool replace = false;       // the new file may take its place
        bool backupRefused = false; // a backup was asked for and could not be made
    };
    // The backup or the question the save options ask for; nothing when the save stops there
    // (Cancel, or the component went away while the question was shown).
    std::optional<OldFile> settleOldFile(const QString &file, const QString &target, bool noPromptIfExists,
                                         bool createBackupIfExists);
    // The new content put where the file was: the complete new file renamed over it, or
    // written into it when the folder takes no new file (inPlaceBytes).
    bool putInPlace(const QString &file, const QString &target, FileSystem::TemporaryFile &newFile,
                    const QByteArray *inPlaceBytes, const OldFile &oldFile);

    ComponentServices &d;
};

} // namespace Parlon
