// SPDX-License-Identifier: MIT
#include "htmldocument.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

// Elements whose content is not markup at all.
bool isRawTextElement(const QString &name)
{
    return name == u"script" || name == u"style" || name == u"textarea" || name == u"xmp";
}

// Elements whose text is not prose to translate.
bool isUntranslatedElement(const QString &name)
{
    return name == u"code" || name == u"pre" || name == u"kbd" || name == u"samp" || name == u"var"
        || name == u"noscript" || name == u"svg" || name == u"math";
}

QString tagName(QStringView tag, bool *closing)
{
    qsizetype i = 1;
    *closing = i < tag.size() && tag.at(i) == u'/';
    if (*closing)
        ++i;
    qsizetype end = i;
    while (end < tag.size() && (tag.at(end).isLetterOrNumber() || tag.at(end) == u'-' || tag.at(end) == u':'))
        ++end;
    return tag.sliced(i, end - i).toString().toLower();
}

// The index just past the '>' that ends the tag starting at `from`, quotes respected.
qsizetype tagEnd(const QString &html, qsizetype from)
{
    QChar quote;
    for (qsizetype i = from + 1; i < html.size(); ++i) {
        const QChar c = html.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            // Only quotes that open an attribute value count: after "=", spaces allowed.
            qsizetype before = i - 1;
            while (before > from && html.at(before).isSpace())
                --before;
            if (html.at(before) == u'=')
                quote = c;
        } else if (c == u'>') {
            return i + 1;
        }
    }
    return html.size();
}

const QHash<QString, char16_t> &namedEntities()
{
    static const QHash<QString, char16_t> entities = {
        {u"amp"_s, u'&'},     {u"lt"_s, u'<'},      {u"gt"_s, u'>'},      {u"quot"_s, u'"'},
        {u"apos"_s, u'\''},   {u"nbsp"_s, 0x00A0},  {u"copy"_s, 0x00A9},  {u"reg"_s, 0x00AE},
        {u"trade"_s, 0x2122}, {u"hellip"_s, 0x2026}, {u"mdash"_s, 0x2014}, {u"ndash"_s, 0x2013},
        {u"laquo"_s, 0x00AB}, {u"raquo"_s, 0x00BB}, {u"lsquo"_s, 0x2018}, {u"rsquo"_s, 0x2019},
        {u"ldquo"_s, 0x201C}, {u"rdquo"_s, 0x201D}, {u"bull"_s, 0x2022},  {u"middot"_s, 0x00B7},
        {u"euro"_s, 0x20AC},  {u"pound"_s, 0x00A3}, {u"yen"_s, 0x00A5},   {u"sect"_s, 0x00A7},
        {u"deg"_s, 0x00B0},   {u"times"_s, 0x00D7}, {u"divide"_s, 0x00F7}, {u"shy"_s, 0x00AD},
        {u"auml"_s, 0x00E4},  {u"ouml"_s, 0x00F6},  {u"uuml"_s, 0x00FC},  {u"Auml"_s, 0x00C4},
        {u"Ouml"_s, 0x00D6},  {u"Uuml"_s, 0x00DC},  {u"aring"_s, 0x00E5}, {u"Aring"_s, 0x00C5},
        {u"eacute"_s, 0x00E9}, {u"egrave"_s, 0x00E8}, {u"aacute"_s, 0x00E1}, {u"oacute"_s, 0x00F3},
        {u"iacute"_s, 0x00ED}, {u"uacute"_s, 0x00FA}, {u"ntilde"_s, 0x00F1}, {u"ccedil"_s, 0x00E7},
        {u"szlig"_s, 0x00DF}, {u"oslash"_s, 0x00F8}, {u"aelig"_s, 0x00E6},
    };
    return entities;
}

} // namespace

HtmlDocument::HtmlDocument(const QString &html)
{
    QString text;
    auto flushText = [&] {
        if (!text.isEmpty())
            m_pieces.append({Kind::Text, text, {}});
        text.clear();
    };
    auto addMarkup = [&](Kind kind, const QString &markup) {
        flushText();
        if (kind == Kind::Markup && !m_pieces.isEmpty() && m_pieces.last().kind == Kind::Markup)
            m_pieces.last().source += markup;
        else
            m_pieces.append({kind, markup, {}});
    };

    int untranslatedDepth = 0;
    bool seenHead = false;
    bool seenBody = false;
    qsizetype i = 0;
    while (i < html.size()) {
        const QChar c = html.at(i);
        const QChar next = i + 1 < html.size() ? html.at(i + 1) : QChar();
        if (c != u'<' || !(next.isLetter() || next == u'/' || next == u'!' || next == u'?')) {
            // Text; inside code and the like it stays markup.
            if (untranslatedDepth > 0)
                addMarkup(Kind::Markup, QString(c));
            else
                text += c;
            ++i;
            continue;
        }
        if (QStringView(html).sliced(i).startsWith(u"<!--")) {
            const qsizetype end = html.indexOf(u"-->", i + 4);
            const qsizetype stop = end < 0 ? html.size() : end + 3;
            addMarkup(Kind::Markup, html.mid(i, stop - i));
            i = stop;
            continue;
        }
        const qsizetype end = tagEnd(html, i);
        const QString tag = html.mid(i, end - i);
        i = end;
        bool closing = false;
        const QString name = tagName(tag, &closing);
        Kind kind = Kind::Markup;
        if (!closing && name == u"head" && !seenHead) {
            kind = Kind::HeadTag;
            seenHead = true;
        } else if (!closing && name == u"body" && !seenBody) {
            kind = Kind::BodyTag;
            seenBody = true;
        }
        addMarkup(kind, tag);
        if (!closing && isRawTextElement(name)) {
            // Everything up to the matching end tag is content, not markup.
            const QRegularExpression endTag(u"</"_s + name + u"\\b"_s, QRegularExpression::CaseInsensitiveOption);
            const QRegularExpressionMatch match = endTag.match(html, i);
            const qsizetype stop = match.hasMatch() ? match.capturedStart() : html.size();
            addMarkup(Kind::Markup, html.mid(i, stop - i));
            i = stop;
            continue;
        }
        if (isUntranslatedElement(name) && !tag.endsWith(u"/>"))
            untranslatedDepth = qMax(0, untranslatedDepth + (closing ? -1 : 1));
    }
    flushText();
}

QStringList HtmlDocument::texts() const
{
    QStringList list;
    for (const Piece &piece : m_pieces) {
        if (piece.kind == Kind::Text && !piece.source.trimmed().isEmpty())
            list.append(decodeEntities(piece.source));
    }
    return list;
}

void HtmlDocument::setTexts(const QStringList &texts)
{
    qsizetype next = 0;
    for (Piece &piece : m_pieces) {
        if (piece.kind != Kind::Text || piece.source.trimmed().isEmpty())
            continue;
        if (next >= texts.size())
            return;
        piece.translated = texts.at(next++);
        piece.replaced = true;
    }
}

QString HtmlDocument::toHtml(const QString &headElements, const QString &bodyBanner) const
{
    const bool hasHead = std::any_of(m_pieces.cbegin(), m_pieces.cend(), [](const Piece &p) { return p.kind == Kind::HeadTag; });
    const bool hasBody = std::any_of(m_pieces.cbegin(), m_pieces.cend(), [](const Piece &p) { return p.kind == Kind::BodyTag; });
    QString out;
    if (!hasHead)
        out += headElements;
    if (!hasBody)
        out += bodyBanner;
    for (const Piece &piece : m_pieces) {
        if (piece.kind == Kind::Text && piece.replaced) {
            out += escapeText(piece.translated);
            continue;
        }
        out += piece.source;
        if (piece.kind == Kind::HeadTag)
            out += headElements;
        else if (piece.kind == Kind::BodyTag)
            out += bodyBanner;
    }
    return out;
}

QString HtmlDocument::decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'&') {
            out += c;
            continue;
        }
        const qsizetype semicolon = text.indexOf(u';', i + 1);
        if (semicolon < 0 || semicolon - i > 12) {
            out += c;
            continue;
        }
        const QStringView name = text.sliced(i + 1, semicolon - i - 1);
        char32_t code = 0;
        if (name.startsWith(u'#')) {
            bool ok = false;
            const bool hex = name.size() > 1 && (name.at(1) == u'x' || name.at(1) == u'X');
            code = hex ? name.sliced(2).toUInt(&ok, 16) : name.sliced(1).toUInt(&ok, 10);
            if (!ok || code == 0 || code > 0x10FFFF)
                code = 0;
        } else {
            code = namedEntities().value(name.toString(), 0);
        }
        if (code == 0) {
            out += c;
            continue;
        }
        out += QString::fromUcs4(&code, 1);
        i = semicolon;
    }
    return out;
}

QString HtmlDocument::escapeText(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (c == u'&')
            out += u"&amp;"_s;
        else if (c == u'<')
            out += u"&lt;"_s;
        else if (c == u'>')
            out += u"&gt;"_s;
        else
            out += c;
    }
    return out;
}

QByteArray HtmlDocument::declaredCharset(const QByteArray &html)
{
    static const QRegularExpression meta(
        uR"(<meta\s[^>]*charset\s*=\s*["']?\s*([A-Za-z0-9_.:-]+))"_s, QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(html.left(4096));
    const QRegularExpressionMatch match = meta.match(head);
    return match.hasMatch() ? match.captured(1).toLatin1().toLower() : QByteArray();
}

QString HtmlDocument::decode(const QByteArray &bytes, const QByteArray &httpCharset)
{
    for (const QByteArray &name : {httpCharset, declaredCharset(bytes)}) {
        if (name.isEmpty())
            continue;
        QStringDecoder decoder(name.constData());
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    QStringDecoder western("windows-1252");
    return western.isValid() ? QString(western.decode(bytes)) : QString::fromLatin1(bytes);
}

} // namespace ParlonService
