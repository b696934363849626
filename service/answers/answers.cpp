// SPDX-License-Identifier: MIT
#include "answers.h"

using namespace Qt::StringLiterals;

namespace ParlonService::Answers {

QString abuseDetails(const QString &errorsPageUrl)
{
    return u"Suspected Terms of Service Abuse. Please see "_s + errorsPageUrl;
}

QString encodeForReader(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"':
            out += u"\\u0026quot;"_s;
            break;
        case u'<':
            out += u"\\u003c"_s;
            break;
        case u'>':
            out += u"\\u003e"_s;
            break;
        default:
            out += c;
        }
    }
    return out;
}

QByteArray translated(const QString &text, const QString &detectedSourceLanguage)
{
    Q_ASSERT(!text.isEmpty());
    QByteArray out = "{\"responseData\": {\"translatedText\":\"" + encodeForReader(text).toUtf8() + '"';
    if (!detectedSourceLanguage.isEmpty())
        out += ",\"detectedSourceLanguage\":\"" + encodeForReader(detectedSourceLanguage).toUtf8() + '"';
    out += "}, \"responseDetails\": null, \"responseStatus\": 200}";
    return out;
}

QByteArray formatConfidence(double confidence)
{
    if (!(confidence > 0)) // also catches NaN
        return "0";
    QByteArray number = QByteArray::number(qMin(confidence, 1.0), 'f', 4);
    while (number.endsWith('0'))
        number.chop(1);
    if (number.endsWith('.'))
        number.chop(1);
    return number;
}

QByteArray detected(const QString &language, bool reliable, double confidence)
{
    return "{\"responseData\": {\"language\":\"" + encodeForReader(language).toUtf8() + "\",\"isReliable\":"
        + (reliable ? "true" : "false") + ",\"confidence\":" + formatConfidence(confidence)
        + "}, \"responseDetails\": null, \"responseStatus\": 200}";
}

QByteArray failed(const QString &details, int responseStatus)
{
    return "{\"responseData\": null, \"responseDetails\": \"" + encodeForReader(details).toUtf8()
        + "\", \"responseStatus\": " + QByteArray::number(responseStatus) + '}';
}

QString encodeForPage(QStringView piece)
{
    QString out;
    out.reserve(piece.size() + 8);
    for (qsizetype i = 0; i < piece.size(); ++i) {
        const QChar c = piece.at(i);
        if (c == u'"') {
            out += u"&quot;"_s;
        } else if (c == u'<') {
            const QChar next = i + 1 < piece.size() ? piece.at(i + 1) : QChar();
            const bool opensTag = (next.unicode() < 128 && next.isLetter()) || next == u'/' || next == u'!'
                || next == u'?';
            out += opensTag ? u"\\u003c"_s : u"<"_s;
        } else {
            out += c;
        }
    }
    return out;
}

QStringList pagePieces(const QString &translation)
{
    QStringList pieces;
    const QStringList rows = translation.split(u'|');
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString piece = i + 1 < rows.size() ? rows.at(i) + u'|' : rows.at(i);
        if (!piece.isEmpty())
            pieces.append(piece);
    }
    return pieces;
}

QString escapeHtml(QStringView text)
{
    QString out;
    out.reserve(text.size() + 16);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'&': out += u"&amp;"_s; break;
        case u'<': out += u"&lt;"_s; break;
        case u'>': out += u"&gt;"_s; break;
        case u'"': out += u"&quot;"_s; break;
        case u'#': out += u"&#35;"_s; break;
        default: out += c;
        }
    }
    return out;
}

bool isRightToLeft(const QString &languageCode)
{
    static const QStringList rtl = {u"ar"_s, u"iw"_s, u"he"_s, u"fa"_s, u"ps"_s, u"ur"_s, u"yi"_s, u"dv"_s,
                                    u"syr"_s, u"sd"_s, u"ug"_s};
    return rtl.contains(languageCode.toLower());
}

QByteArray textPage(const TextPageContent &content)
{
    // Nothing before the result may spell the result marker, and nothing after it may spell the
    // piece marker: the user's own text appears only after the result, with '#' escaped.
    QString page = u"<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                   "<title>Translation - parlon-service</title>\n"
                   "<style>\n"
                   "body { font-family: sans-serif; margin: 2em auto; max-width: 46em; padding: 0 1em; }\n"
                   ".result { border: 1px solid #bbb; border-radius: 4px; padding: 0.8em; min-height: 2em;"
                   " white-space: pre-wrap; background: white; }\n"
                   ".error { color: #a00; }\n"
                   "textarea { width: 100%; min-height: 6em; }\n"
                   "</style></head>\n<body>\n<h1>Translation</h1>\n"_s;

    if (!content.error.isEmpty()) {
        page += u"<p class=\"error\">"_s + escapeHtml(content.error) + u"</p>\n"_s;
    } else {
        page += u"<div id=\"result_box\" class=\"result\" dir=\""_s
            + (isRightToLeft(content.targetLanguage) ? u"rtl"_s : u"ltr"_s) + u"\">"_s;
        for (const QString &piece : content.pieces) {
            page += u"<span onmouseover=\"this.style.backgroundColor='#ebeff9'\" "
                    "onmouseout=\"this.style.backgroundColor='#fff'\">"_s
                + encodeForPage(piece) + u"</span>"_s;
        }
        page += u"</div>\n"_s;
    }

    page += u"<form action=\"/translate_t\" method=\"get\">\n<p><label>From <input name=\"sl\" size=\"6\" value=\""_s
        + escapeHtml(content.sourceLanguage) + u"\"></label> <label>to <input name=\"tl\" size=\"6\" value=\""_s
        + escapeHtml(content.targetLanguage) + u"\"></label> <button type=\"submit\">Translate</button></p>\n"_s
        + u"<p><textarea name=\"text\">"_s + escapeHtml(content.sourceText) + u"</textarea></p>\n</form>\n"_s
        + u"<p><a href=\"/\">parlon-service</a></p>\n</body></html>\n"_s;
    return page.toUtf8();
}

QString dropOneMarker(const QString &text)
{
    const qsizetype at = text.lastIndexOf(u'|');
    if (at < 0)
        return text;
    QString out = text;
    out.remove(at, 1);
    return out;
}

} // namespace ParlonService::Answers
