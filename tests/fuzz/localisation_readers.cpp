// SPDX-License-Identifier: MIT
// The interface-language files and the consent record, both read back from files a user can edit.
#include "fuzz_targets.h"

#include "localisation/consent_record.h"
#include "localisation/language_file.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;
using namespace Parlon;

namespace ParlonFuzz {

namespace {

QString textOf(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

QStringList numbered(const QString &pattern, int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << pattern.arg(i);
    return list;
}

} // namespace

int languageFile(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return -1;
    static const QStringList englishTexts = numbered(u"Text %1"_s, LanguageFile::TextCount);
    static const QStringList englishNames = numbered(u"Name %1"_s, LanguageFile::NameCount);
    // The first byte tells whether the text comes from a file or from a translation.
    const bool fromFile = data[0] & 1;
    const QString text = textOf(data + 1, size - 1);
    const LanguageFile::Reading reading = LanguageFile::read(text, fromFile, englishTexts, englishNames);
    if (reading.outcome != LanguageFile::Reading::Outcome::Read)
        return 0;
    fuzzCheck(reading.texts.size() == LanguageFile::TextCount, "a read file has every interface text");
    fuzzCheck(reading.names.size() == LanguageFile::NameCount, "a read file has every language name");
    // What is written reads back the same, unless a text holds the field separator itself.
    if ((reading.texts + reading.names).join(QString()).contains(u'|'))
        return 0;
    const LanguageFile::Reading again = LanguageFile::read(reading.content, true, englishTexts, englishNames);
    fuzzCheck(again.outcome == LanguageFile::Reading::Outcome::Read, "a written file reads back");
    fuzzCheck(again.texts == reading.texts && again.names == reading.names, "a written file reads back the same");
    return 0;
}

int consentRecord(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return -1;
    // The first byte picks the locale whose date format the record may be written in.
    static const QLocale locales[] = {QLocale::c(), QLocale(u"en_US"_s), QLocale(u"de_DE"_s), QLocale(u"fr_FR"_s),
                                      QLocale(u"ja_JP"_s), QLocale(u"ar_EG"_s), QLocale(u"fa_IR"_s), QLocale(u"ko_KR"_s)};
    const QLocale &locale = locales[data[0] % std::size(locales)];
    const QString content = textOf(data + 1, size - 1);

    const bool valid = ConsentRecord::isValid(content, locale);
    const QString fixed = ConsentRecord::inFixedForm(content, locale);
    if (!fixed.isEmpty()) {
        fuzzCheck(valid, "only a valid record is rewritten");
        fuzzCheck(ConsentRecord::isValid(fixed, locale), "a record rewritten in the fixed form stays valid");
    }
    const QString acceptedBy = content.section(u'|', 0, 0);
    // Records are written in local time (an ISO text may carry an offset of its own).
    const QDateTime parsed = QDateTime::fromString(content.section(u'|', 1, 1), Qt::ISODate);
    const QDateTime when(parsed.date(), parsed.time());
    if (when.isValid()) {
        fuzzCheck(ConsentRecord::isValid(ConsentRecord::content(acceptedBy, when), locale),
                  "a record just written is valid");
    }
    return 0;
}

} // namespace ParlonFuzz
