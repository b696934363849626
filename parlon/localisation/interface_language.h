// SPDX-License-Identifier: MIT
#pragma once

#include "language_file.h"

#include "core/component_services.h"
#include "core/language_catalogue.h"
#include "core/language_resolver.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace Parlon {

// What switching the interface language asks of the component beyond the shared services:
// its text files, one translation job, the user's name, and a word when the language changed.
class InterfaceLanguageHost : public virtual ComponentServices
{
public:
    // The text of a UTF-8 file; nothing (with the load error in the error text) on failure.
    virtual std::optional<QString> loadTextFile(const QString &file) = 0;
    // Saves text as a UTF-8 file without asking; an existing file goes to a numbered backup
    // first when createBackupIfExists says so. False on failure.
    virtual bool saveTextFile(const QString &file, const QString &text, bool createBackupIfExists) = 0;
    virtual bool fileExists(const QString &file) const = 0;
    // Renames file to its next numbered backup; see Kiv::FileDoBackup.
    virtual QString fileDoBackup(const QString &file, bool showMsgBox, const QString &extension, bool *succeeded,
                                 bool keepOriginal) = 0;
    // The text translated by one translation job whose progress shows caption; succeeded tells
    // whether the job ended without an error (an early exit leaves its reason in the error text).
    virtual QString translateText(const QString &text, const QString &toCode, const QString &fromCode,
                                  const QString &caption, bool *succeeded) = 0;
    // The name of the user the consent record is kept for.
    virtual QString userName() = 0;
    // The interface texts are now in another language: what is made from them is made again.
    virtual void interfaceLanguageChanged() = 0;
};

// The interface texts in the current interface language, the language files they come from,
// switching the interface language (TranslateInterface), and the record of the user's consent
// to the service's terms.
class InterfaceLanguage
{
public:
    InterfaceLanguage(InterfaceLanguageHost &host, LanguageCatalogue &catalogue, LanguageResolver &languages)
        : d(host), m_catalogue(catalogue), m_languages(languages)
    {
    }

    // The English texts read from the string resources; a failure's description.
    std::optional<QString> loadEnglishTexts();
    // The English names of the catalogue's languages end the source of every language file.
    void addLanguageNamesToSource();
    // The interface speaks English, before any language file is read.
    void useEnglish();
    // Switches the interface language (the member TranslateInterface); evenWhenCurrent reads
    // the language's file even when the interface already speaks it (at creation).
    bool translate(const QVariant &language, bool evenWhenCurrent = false);
    // Every text dropped when the component goes.
    void clear();

    // The consent record's file, and reading it at creation (an invalid record is deleted).
    QString consentRecordFile();
    void readConsentRecord();
    void writeConsentRecord(bool accepted);

    QStringList englishTexts;
    QStringList interfaceTexts;
    QString interfaceCode;
    QString interfaceSource; // the English source of a language file (209 lines, CR LF between)
    QString languageFile;    // the language file last read or written
    bool consentGiven = false;

private:
    // The texts of a language: from its file when that is sound, otherwise made anew (a damaged
    // or old file is first kept as a backup); nothing when that failed, after saying so.
    std::optional<LanguageFile::Reading> readLanguage(const QVariant &language, const QString &file,
                                                      const QString &code, const QString &targetName);
    // Reports a failed switch to language as the error number and its description; false.
    bool failed(const QVariant &language, int number, const QString &description);
    // The interface texts of a language without a usable file: the English source, or the
    // source translated by one job; nothing when the job failed or the component went away.
    std::optional<QString> sourceIn(const QString &code, const QString &targetName);
    // The texts read take over: the interface texts, the languages' interface names, the lists.
    void adopt(const LanguageFile::Reading &reading, const QString &code);
    QStringList catalogueEnglishNames() const; // rows 1..107
    void raiseDone(const QString &info, bool noError);

    InterfaceLanguageHost &d;
    LanguageCatalogue &m_catalogue;
    LanguageResolver &m_languages;
};

} // namespace Parlon
