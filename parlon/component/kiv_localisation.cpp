// SPDX-License-Identifier: MIT
// The interface texts of the component: GetString, and the members that hand the language files,
// switching the interface language and the consent record to localisation's InterfaceLanguage.

#include "kiv.h"
#include "kiv_p.h"
#include "core/interface_text.h"

#include "core/string_table.h"
#include "localisation/language_file.h"

using namespace Qt::StringLiterals;

namespace Parlon {

// This is the highest text number that GetString's default branch accepts, because that branch
// takes 0 up to TextCount - 1.
short Kiv::stringCount() const
{
    return short(LanguageFile::TextCount - 1);
}

QString Kiv::languageFile() const
{
    return d->interfaceLanguage.languageFile;
}

bool Kiv::haveAcceptGoogleTerms() const
{
    return d->interfaceLanguage.consentGiven;
}

// The flag in memory and the stored record are kept in step. The record is written with the same
// value, so withdrawing consent is stored too.
void Kiv::setHaveAcceptGoogleTerms(bool value)
{
    d->interfaceLanguage.consentGiven = value;
    d->interfaceLanguage.writeConsentRecord(value);
}

// Text 807 is the configured terms page. It is opened activated and maximised, and the caller does
// not wait for it.
void KivPrivate::openTermsPage()
{
    run(q->GetString(807, 1), Kiv::ActivateAndMaximize, false);
}

std::optional<QString> KivPrivate::loadTextFile(const QString &file)
{
    return files.load(file);
}

bool KivPrivate::saveTextFile(const QString &file, const QString &text, bool createBackupIfExists)
{
    // The text is always saved in UTF-8. The caller decides only whether an existing file gets a
    // backup.
    return files.save(file, text, Kiv::Utf8, true, createBackupIfExists);
}

QString KivPrivate::translateText(const QString &text, const QString &toCode, const QString &fromCode,
                                  const QString &caption, bool *succeeded)
{
    // clearCache is local and passed by reference, so any change privateTranslate makes to it is
    // dropped here.
    bool clearCache = false;
    return privateTranslate(text, toCode, fromCode, clearCache, caption, succeeded);
}

QString KivPrivate::userName()
{
    return q->GetNameUser();
}

// The default file filter is built from interface texts, so it must be rebuilt after a language
// switch or it keeps the old language.
void KivPrivate::interfaceLanguageChanged()
{
    buildDefaultFileFilter();
}

void KivPrivate::recordConsent()
{
    q->setHaveAcceptGoogleTerms(true);
}

QString Kiv::GetString(int Text, int Language)
{
    // Language 0 asks for the English text. Any other value gives the current interface language.
    const bool english = Language == 0;
    switch (Text) {
    case 800:
        return d->interfaceText(InterfaceText::FarEastSupport) + "\r\n"_L1 + d->interfaceText(InterfaceText::FarEastHelp);
    // Numbers 801 to 804 map onto consecutive table entries starting at FirstSample, so 803 reads
    // entry FirstSample + 2. A missing entry gives empty.
    case 801: case 802: case 803: case 804:
        return StringTable::text(StringTable::FirstSample + Text - 801).value_or(QString());
    case 805:
        return d->state().configuration.homePage;
    case 806:
        return english ? d->interfaceLanguage.englishTexts.value(InterfaceText::TermsOfUse) : d->interfaceText(InterfaceText::TermsOfUse);
    case 807:
        return d->state().configuration.termsPage;
    default:
        // Numbers outside 0 to TextCount - 1, including negative ones, give an empty string.
        if (Text < 0 || Text >= LanguageFile::TextCount)
            return {};
        return english ? d->interfaceLanguage.englishTexts.value(Text) : d->interfaceText(Text);
    }
}

bool Kiv::TranslateInterface(const QVariant &ToLngPairIndexOrCode)
{
    return d->interfaceLanguage.translate(ToLngPairIndexOrCode);
}

} // namespace Parlon
