// SPDX-License-Identifier: MIT
#pragma once

// How the client reads the service's answers: it does not parse JSON or HTML, it searches for
// a key and cuts the text between fixed markers, then replaces a fixed list of escapes and
// entities. Written here from those rules, independently of the service's code, so that the
// tests check the answers the way the client will see them.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace ClientReader {

// How the client encodes a text for a query: letters and digits as they are, a space as "+",
// every other byte of the UTF-8 form as %XX.
inline QByteArray encode(const QString &text)
{
    QByteArray out;
    for (const char c : text.toUtf8()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z'))
            out += c;
        else if (u == ' ')
            out += '+';
        else
            out += '%' + QByteArray::number(u, 16).toUpper().rightJustified(2, '0');
    }
    return out;
}

enum class Field { TranslatedText, ResponseDetails, Language, IsReliable, Confidence };

inline QString readField(const QString &answer, Field field)
{
    QString key;
    int skip = 0;
    QString end;
    switch (field) {
    case Field::TranslatedText: key = QStringLiteral("translatedText"); skip = 3; end = QStringLiteral("\""); break;
    case Field::ResponseDetails: key = QStringLiteral("responseDetails"); skip = 4; end = QStringLiteral("\""); break;
    case Field::Language: key = QStringLiteral("language"); skip = 3; end = QStringLiteral("\""); break;
    case Field::IsReliable: key = QStringLiteral("isReliable"); skip = 2; end = QStringLiteral(","); break;
    case Field::Confidence: key = QStringLiteral("confidence"); skip = 2; end = QStringLiteral("}"); break;
    }
    // Positions counted from 1 as the rules state them; 0 means not found.
    const qsizetype p = answer.indexOf(key, 0, Qt::CaseSensitive) + 1;
    const qsizetype s = p + key.size() + skip;
    const qsizetype e = p == 0 ? 0 : answer.indexOf(end, s /* = position s + 1, counted from 1 */) + 1;
    QString value = (p != 0 && e != 0) ? answer.mid(s - 1, e - s) : QString();
    if (field == Field::Language && value.contains(QLatin1Char('"')))
        value.clear();
    return value;
}

inline QString replaceEscapes(QString text)
{
    const std::pair<const char *, const char *> steps[] = {
        {" \\u003d ", "="}, {"\\u003e", ">"}, {"\\u003c", "<"}, {"\\u0026amp;", "&"}, {"\\u0026lt;", "<"},
        {"\\u0026", "&"},   {"&quot;", "\""}, {"&gt;", ">"},     {"&#39;", "'"},
    };
    for (const auto &[from, to] : steps)
        text.replace(QLatin1StringView(from), QLatin1StringView(to), Qt::CaseSensitive);
    return text;
}

// The translation a client takes out of a text-translation page.
inline QString scrapeTranslation(const QString &page)
{
    if (page.isEmpty())
        return QString();
    const QString start = QStringLiteral("result_box");
    const QString pieceMarker = QStringLiteral("#fff");
    const QString endMarker = QStringLiteral("</SPAN>");
    qsizetype p = page.indexOf(start, 0, Qt::CaseInsensitive) + 1; // from 1
    if (p <= 1)
        return QString();
    QString result;
    while (true) {
        const qsizetype marker = page.indexOf(pieceMarker, p - 1, Qt::CaseInsensitive) + 1;
        if (marker == 0)
            break;
        const qsizetype s = marker + 7;
        const qsizetype e = page.indexOf(endMarker, s - 1, Qt::CaseInsensitive) + 1;
        if (e == 0)
            return QString();
        const QString piece = page.mid(s - 1, e - s);
        if (piece.isEmpty())
            break;
        result += piece;
        p = e;
    }
    if (result.isEmpty())
        return QString();
    result.remove(QStringLiteral("\r\n\r\n"));
    result.remove(QStringLiteral("\r\n"));
    return result;
}

// The translated text a client ends up with for one answer: the field, then the replacements.
inline QString translationOf(const QString &answer)
{
    return replaceEscapes(readField(answer, Field::TranslatedText));
}

} // namespace ClientReader
