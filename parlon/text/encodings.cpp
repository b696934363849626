#include "encodings.h"

#include "code_pages.h"

namespace Parlon::Encodings {
namespace {

QStringView upToZero(QStringView text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.first(zero);
}

QByteArrayView upToZero(QByteArrayView bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.first(zero);
}

bool isUrlSafe(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

void appendEscaped(QString &out, uchar byte)
{
    constexpr char16_t digits[] = u"0123456789ABCDEF";
    out += u'%';
    out += QChar(digits[byte >> 4]);
    out += QChar(digits[byte & 0xF]);
}

// The UTF-8 bytes of one code point, escaped.
void appendEscapedCodePoint(QString &out, char32_t point)
{
    if (point < 0x80) {
        appendEscaped(out, uchar(point));
    } else if (point < 0x800) {
        appendEscaped(out, uchar(0xC0 | (point >> 6)));
        appendEscaped(out, uchar(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        appendEscaped(out, uchar(0xE0 | (point >> 12)));
        appendEscaped(out, uchar(0x80 | ((point >> 6) & 0x3F)));
        appendEscaped(out, uchar(0x80 | (point & 0x3F)));
    } else {
        appendEscaped(out, uchar(0xF0 | (point >> 18)));
        appendEscaped(out, uchar(0x80 | ((point >> 12) & 0x3F)));
        appendEscaped(out, uchar(0x80 | ((point >> 6) & 0x3F)));
        appendEscaped(out, uchar(0x80 | (point & 0x3F)));
    }
}

int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    return -1;
}

} // namespace

std::optional<QByteArray> textToCodePage(QStringView text, int codePage, int flags)
{
    return CodePages::fromUnicode(upToZero(text), codePage, flags);
}

std::optional<QString> codePageToText(QByteArrayView bytes, int codePage, int flags)
{
    return CodePages::toUnicode(upToZero(bytes), codePage, flags);
}

QString encodeUtf8(QStringView text)
{
    if (text.isEmpty())
        return {};
    return CodePages::widen(textToCodePage(text, CodePages::Utf8).value_or(QByteArray()));
}

QString decodeUtf8(QStringView text)
{
    if (text.isEmpty())
        return {};
    const QByteArray bytes = CodePages::narrow(upToZero(text));
    return codePageToText(bytes, CodePages::Utf8).value_or(QString());
}

QString encodeUniUrl(QStringView text)
{
    QString out;
    out.reserve(text.size() * 3);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (isUrlSafe(c)) {
            out += c;
        } else if (c == u' ') {
            out += u'+';
        } else if (c.unicode() == 0) {
            // U+0000 has no place in a query.
        } else if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            appendEscapedCodePoint(out, QChar::surrogateToUcs4(c, text.at(i + 1)));
            ++i;
        } else if (c.isSurrogate()) {
            appendEscapedCodePoint(out, QChar::ReplacementCharacter);
        } else {
            appendEscapedCodePoint(out, c.unicode());
        }
    }
    return out;
}

QString decodeUniUrl(QStringView text)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'+') {
            bytes += ' ';
        } else if (c == u'%') {
            // Up to two hexadecimal digits; whatever follows the first non-digit is skipped
            // with them, and no digit at all gives a zero byte.
            const QStringView digits = text.sliced(i + 1).first(qMin<qsizetype>(2, text.size() - i - 1));
            int value = 0;
            for (const QChar digit : digits) {
                const int v = hexValue(digit);
                if (v < 0)
                    break;
                value = value * 16 + v;
            }
            bytes += char(value);
            i += digits.size();
        } else {
            // A character standing unescaped: its byte in the ANSI code page.
            bytes += CodePages::narrow(QStringView(&c, 1));
        }
    }
    return codePageToText(bytes, CodePages::Utf8).value_or(QString());
}

} // namespace Parlon::Encodings
