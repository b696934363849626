#include "translation_answers.h"

using namespace Qt::StringLiterals;

namespace Parlon::Translation {
namespace {

struct FieldShape
{
    QLatin1StringView key;
    qsizetype skip;        // characters between the key and the value
    QLatin1StringView end; // what ends the value
};

FieldShape shapeOf(AnswerField field)
{
    switch (field) {
    case AnswerField::TranslatedText:
        return {"translatedText"_L1, 3, "\""_L1};
    case AnswerField::ResponseDetails:
        return {"responseDetails"_L1, 4, "\""_L1};
    case AnswerField::Language:
        return {"language"_L1, 3, "\""_L1};
    case AnswerField::IsReliable:
        return {"isReliable"_L1, 2, ","_L1};
    case AnswerField::Confidence:
        return {"confidence"_L1, 2, "}"_L1};
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace

QString readField(QStringView answer, AnswerField field)
{
    const FieldShape shape = shapeOf(field);
    const qsizetype key = answer.indexOf(shape.key);
    if (key < 0)
        return {};
    const qsizetype start = key + shape.key.size() + shape.skip;
    // The end marker is looked for from the value's second character on.
    if (start + 1 > answer.size())
        return {};
    const qsizetype end = answer.indexOf(shape.end, start + 1);
    if (end < 0)
        return {};
    QString value = answer.sliced(start, end - start).toString();
    if (field == AnswerField::Language && value.contains(u'"'))
        value.clear();
    return value;
}

MissingTranslation classifyMissingTranslation(const QString &details, const QString &invalidPairText,
                                              const QString &notDetectedText, const QString &abuseText)
{
    if (details == invalidPairText.toLower())
        return MissingTranslation::InvalidLanguagePair;
    if (details == notDetectedText)
        return MissingTranslation::SourceNotDetected;
    if (details.toLower().contains(abuseText.toLower()))
        return MissingTranslation::SuspectedAbuse;
    return MissingTranslation::Other;
}

QString replaceEscapesAndEntities(QString text)
{
    // Each step replaces every occurrence in the result of the step before; a step can make
    // the text of a later one ("\u0026quot;" becomes "&quot;", then a double quote).
    if (text.contains(u'\\')) {
        text.replace(" \\u003d "_L1, "="_L1);
        text.replace("\\u003e"_L1, ">"_L1);
        text.replace("\\u003c"_L1, "<"_L1);
        text.replace("\\u0026amp;"_L1, "&"_L1);
        text.replace("\\u0026lt;"_L1, "<"_L1);
        text.replace("\\u0026"_L1, "&"_L1);
    }
    if (text.contains(u'&')) {
        text.replace("&quot;"_L1, "\""_L1);
        text.replace("&gt;"_L1, ">"_L1);
        text.replace("&#39;"_L1, "'"_L1);
    }
    return text;
}

QString scrapeTranslation(QStringView page)
{
    const auto startMarker = "result_box"_L1;
    const auto pieceMarker = "#fff"_L1;
    const auto endMarker = "</SPAN>"_L1;
    // The piece starts this far from the piece marker's first character: past "#fff'">.
    constexpr qsizetype PieceOffset = 7;

    if (page.isEmpty())
        return {};
    qsizetype position = page.indexOf(startMarker, 0, Qt::CaseInsensitive);
    if (position <= 0)
        return {};
    QString result;
    for (;;) {
        const qsizetype marker = page.indexOf(pieceMarker, position, Qt::CaseInsensitive);
        if (marker < 0)
            break;
        const qsizetype start = marker + PieceOffset;
        const qsizetype end = start <= page.size() ? page.indexOf(endMarker, start, Qt::CaseInsensitive) : -1;
        if (end < 0)
            return {};
        if (end == start)
            break;
        result += page.sliced(start, end - start);
        position = end;
    }
    if (result.isEmpty())
        return {};
    result.replace("\r\n\r\n"_L1, ""_L1);
    result.replace("\r\n"_L1, ""_L1);
    return result;
}

} // namespace Parlon::Translation
