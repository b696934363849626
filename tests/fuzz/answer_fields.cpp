// SPDX-License-Identifier: MIT
// The translation service's answers and the translation page, as the component reads them.
#include "fuzz_targets.h"

#include "translation/translation_answers.h"

#include <QString>

using namespace Qt::StringLiterals;
using namespace Parlon::Translation;

namespace ParlonFuzz {

namespace {

// Decodes the fuzzer's bytes as UTF-8, so invalid sequences become replacement characters instead
// of being refused, and any byte string yields a text.
QString textOf(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

} // namespace

int answerFields(const std::uint8_t *data, std::size_t size)
{
    const QString answer = textOf(data, size);
    // Each of the five fields is read from the same arbitrary text, including text that holds none
    // of them.
    for (const AnswerField field : {AnswerField::TranslatedText, AnswerField::ResponseDetails, AnswerField::Language,
                                    AnswerField::IsReliable, AnswerField::Confidence}) {
        const QString value = readField(answer, field);
        // A value cut out of the answer can be no longer than it; a reader that built or padded a
        // value would abort here.
        fuzzCheck(value.size() <= answer.size(), "a field's value is a part of the answer");
        if (field == AnswerField::Language)
            fuzzCheck(!value.contains(u'"'), "a language value holds no quote");
        // The result is discarded: the call runs only so that a crash or sanitizer fault inside it
        // surfaces with this input.
        if (field == AnswerField::ResponseDetails)
            classifyMissingTranslation(value, u"Invalid language pair"_s, u"Source not detected"_s, u"Abuse"_s);
    }
    // Every replacement is shorter than what it replaces.
    fuzzCheck(replaceEscapesAndEntities(answer).size() <= answer.size(), "decoding escapes never lengthens a text");
    // Returning 0 for every input keeps each one eligible for the corpus.
    return 0;
}

int pageScraper(const std::uint8_t *data, std::size_t size)
{
    const QString page = textOf(data, size);
    const QString translation = scrapeTranslation(page);
    fuzzCheck(translation.size() <= page.size(), "the scraped translation is made of the page's pieces");
    return 0;
}

} // namespace ParlonFuzz
