// SPDX-License-Identifier: MIT
#include "languagedetector.h"

#include "languagecodes.h"

#include <cld2/public/compact_lang_det.h>
#include <cld2/public/encodings.h>

#include <cmath>

namespace ParlonService {

Detection LanguageDetector::detect(const QString &text) const
{
    Detection result;
    const QByteArray utf8 = text.toUtf8();
    if (utf8.trimmed().isEmpty())
        return result;

    CLD2::CLDHints hints = {nullptr, nullptr, CLD2::UNKNOWN_ENCODING, CLD2::UNKNOWN_LANGUAGE};
    CLD2::Language languages[3];
    int percents[3] = {};
    double scores[3] = {};
    int textBytes = 0;
    bool reliable = false;
    int validPrefix = 0;
    const CLD2::Language best = CLD2::ExtDetectLanguageSummaryCheckUTF8(
        utf8.constData(), int(utf8.size()), true, &hints, 0, languages, percents, scores, nullptr, &textBytes,
        &reliable, &validPrefix);

    if (best == CLD2::UNKNOWN_LANGUAGE || best == CLD2::TG_UNKNOWN_LANGUAGE)
        return result;
    result.language = LanguageCodes::fromDetector(QString::fromLatin1(CLD2::LanguageCode(best)));
    if (result.language.isEmpty())
        return result;
    result.reliable = reliable;
    // The share of the text in the winning language, lowered when the text scores far below what
    // normal text of that language scores (very short or garbled input).
    const double share = percents[0] / 100.0;
    const double normality = std::isfinite(scores[0]) && scores[0] > 0 ? std::min(1.0, scores[0]) : 0.5;
    result.confidence = std::round(share * normality * 10000.0) / 10000.0;
    return result;
}

} // namespace ParlonService
