// SPDX-License-Identifier: MIT
#include "interface_language.h"

#include "consent_record.h"

#include "core/interface_text.h"
#include "core/string_table.h"
#include "platform/message_boxes.h"
#include "platform/system_error.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QPointer>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace Parlon {

std::optional<QString> InterfaceLanguage::loadEnglishTexts()
{
    englishTexts.clear();
    for (int i = 0; i < StringTable::InterfaceTextCount; ++i) {
        const std::optional<QString> text = StringTable::text(StringTable::FirstInterfaceText + i);
        if (!text)
            return u"Resource %1 not found."_s.arg(StringTable::FirstInterfaceText + i);
        englishTexts.append(*text);
    }
    // The source of every language file starts with the English texts...
    interfaceSource = englishTexts.join("\r\n"_L1) + "\r\n"_L1;
    return {};
}

void InterfaceLanguage::addLanguageNamesToSource()
{
    // ... and it ends with the English names of the languages.
    interfaceSource += catalogueEnglishNames().join("\r\n"_L1);
}

void InterfaceLanguage::useEnglish()
{
    interfaceTexts = englishTexts;
    interfaceCode = u"en"_s;
    m_catalogue.buildLists(true);
    m_catalogue.buildLists(false);
}

void InterfaceLanguage::clear()
{
    englishTexts.clear();
    interfaceTexts.clear();
}

bool InterfaceLanguage::translate(const QVariant &language, bool evenWhenCurrent)
{
    d.state().errorText.clear();
    QString englishName;
    qint16 index = 0;
    const QString code = m_languages.resolve(language, LanguageResolver::Role::To, englishName, index);
    if (!d.state().errorText.isEmpty() || code.isEmpty()) {
        d.state().errorText.clear();
        return false; // the failure has been reported by the resolution
    }
    const int targetRow = m_catalogue.rowForCode(code);
    const QString targetName = targetRow ? m_catalogue.row(targetRow).interfaceName : code;
    if (englishName.isEmpty())
        englishName = targetRow ? m_catalogue.row(targetRow).englishName : code;

    // Nothing to do when the interface already speaks it.
    if (code == interfaceCode && !evenWhenCurrent) {
        const QString message = ComponentTitle + u' ' + englishTexts.value(InterfaceText::InterfaceIsAlready) + " '"_L1 + targetName + "'."_L1;
        raiseDone(message, false);
        d.showMessage(message, MessageBoxStyle::IconInformation);
        return false;
    }

    const QString file = d.state().pathKiv + englishName + ".kiv"_L1;
    const std::optional<LanguageFile::Reading> reading = readLanguage(language, file, code, targetName);
    if (!reading)
        return false;
    adopt(*reading, code);
    const QString displayName = targetRow ? m_catalogue.row(targetRow).interfaceName : code;

    // A text that did not come from a sound file is written as the language's file.
    QString verb = d.interfaceText(InterfaceText::InterfaceChangedTo);
    if (!reading->fromFile) {
        if (!d.saveTextFile(file, reading->content, true))
            return failed(language, SystemError::last() ? SystemError::last() : EIO, d.state().errorText);
        verb = d.interfaceText(InterfaceText::InterfaceTranslatedInto);
    }

    languageFile = file;
    d.interfaceLanguageChanged();
    raiseDone(d.interfaceText(InterfaceText::Done) + " Kiv "_L1 + verb + u' ' + displayName, true);
    return true;
}

std::optional<LanguageFile::Reading> InterfaceLanguage::readLanguage(const QVariant &language, const QString &file,
                                                                    const QString &code, const QString &targetName)
{
    // The language's file, when there is one.
    QString text;
    bool fromFile = false;
    if (d.fileExists(file)) {
        text = d.loadTextFile(file).value_or(QString());
        fromFile = !text.isEmpty();
    }
    for (;;) {
        if (!fromFile) {
            const std::optional<QString> source = sourceIn(code, targetName);
            if (!source)
                return std::nullopt; // a job that fails leaves the interface as it is
            text = *source;
        }
        LanguageFile::Reading reading = LanguageFile::read(text, fromFile, englishTexts, catalogueEnglishNames());
        if (reading.outcome == LanguageFile::Reading::Outcome::Read)
            return reading;
        if (!fromFile) {
            failed(language, EINVAL, SystemError::text(EINVAL));
            return std::nullopt;
        }
        // An old or damaged file is kept as a backup and the language is built anew.
        const QString backup = d.fileDoBackup(file, false, QString(), nullptr, false);
        d.raiseSendingInfo(d.interfaceText(InterfaceText::TheLanguageFile) + " '"_L1 + file + "' "_L1 + d.interfaceText(InterfaceText::LanguageFileBackedUp) + " '"_L1 + backup + "'."_L1, true);
        d.showMessage(d.interfaceText(InterfaceText::TheLanguageFile) + ":\n"_L1 + file + u'\n' + d.interfaceText(InterfaceText::LanguageFileBackedUp) + ":\n"_L1 + backup,
                    MessageBoxStyle::IconWarning);
        fromFile = false;
    }
}

bool InterfaceLanguage::failed(const QVariant &language, int number, const QString &description)
{
    const QString message = "Error number "_L1 + QString::number(number) + " TranslateInterface("_L1
            + language.toString() + "): "_L1 + description;
    raiseDone(message, false);
    d.showMessage(message, MessageBoxStyle::IconCritical);
    return false;
}

std::optional<QString> InterfaceLanguage::sourceIn(const QString &code, const QString &targetName)
{
    if (code == u"en"_s)
        return interfaceSource;
    // Any other language: the English source translated by one job, whose events and
    // messages tell how it went.
    const QString caption = d.interfaceText(InterfaceText::Translating) + u' ' + ComponentTitle + u' '
            + d.interfaceText(InterfaceText::To) + u' ' + targetName + ", "_L1 + QString::number(interfaceSource.size())
            + u' ' + d.interfaceText(InterfaceText::Characters).toLower();
    bool translated = false;
    const QPointer<QObject> alive(d.lifetime());
    const QString text = d.translateText(interfaceSource, code, u"en"_s, caption, &translated);
    if (!alive)
        return std::nullopt;
    if (!translated) {
        if (!d.state().errorText.isEmpty()) // the job ended before it began: say why
            raiseDone(d.state().errorText, false);
        d.state().errorText.clear();
        return std::nullopt;
    }
    return text;
}

void InterfaceLanguage::adopt(const LanguageFile::Reading &reading, const QString &code)
{
    for (int row = 1; row < LanguageCatalogue::RowCount; ++row)
        m_catalogue.row(row).interfaceName = reading.names.at(row - 1);
    interfaceTexts = reading.texts;
    m_catalogue.buildLists(true);
    m_catalogue.buildLists(false);
    interfaceCode = code;
}

QStringList InterfaceLanguage::catalogueEnglishNames() const
{
    QStringList names;
    for (int row = 1; row < LanguageCatalogue::RowCount; ++row)
        names << m_catalogue.row(row).englishName;
    return names;
}

QString InterfaceLanguage::consentRecordFile()
{
    return d.state().pathKiv + "Terms accepted by "_L1 + d.userName() + ".kiv"_L1;
}

void InterfaceLanguage::readConsentRecord()
{
    const QString file = consentRecordFile();
    if (!QFile::exists(file))
        return;
    const bool silent = d.state().silentMode;
    d.state().silentMode = true; // a record that cannot be read is deleted, not reported
    const QString content = d.loadTextFile(file).value_or(QString());
    d.state().silentMode = silent;
    d.state().errorText.clear();
    if (!ConsentRecord::isValid(content, QLocale::system())) {
        QFile::remove(file);
        return;
    }
    consentGiven = true;
    // A record of the older, locale-bound form is written again in the fixed form, so that a
    // later change of locale does not cost the consent.
    const QString fixed = ConsentRecord::inFixedForm(content, QLocale::system());
    if (!fixed.isEmpty()) {
        d.state().silentMode = true;
        d.saveTextFile(file, fixed, false);
        d.state().silentMode = silent;
        d.state().errorText.clear();
    }
}

void InterfaceLanguage::writeConsentRecord(bool accepted)
{
    const QString file = consentRecordFile();
    if (!accepted) {
        QFile::remove(file);
        return;
    }
    const QString acceptedBy = d.interfaceText(InterfaceText::TermsOfUse) + " accepted by "_L1 + d.userName();
    d.saveTextFile(file, ConsentRecord::content(acceptedBy, QDateTime::currentDateTime()), false);
}

void InterfaceLanguage::raiseDone(const QString &info, bool noError)
{
    d.raiseTranslationDone(100, info, noError, 0, 0, 0, 0, 0, 0, QString());
}

} // namespace Parlon
