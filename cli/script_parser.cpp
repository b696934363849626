#include "script_parser.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ScriptParser {
namespace {

// Reads the escape at text[i] (just after the backslash) of a $'...' word; advances i.
QString ansiEscape(const QString &text, qsizetype &i)
{
    const QChar c = text.at(i++);
    const auto hexDigits = [&](int most) {
        QString digits;
        while (digits.size() < most && i < text.size() && QStringView(u"0123456789abcdefABCDEF").contains(text.at(i)))
            digits += text.at(i++);
        return digits;
    };
    switch (c.unicode()) {
    case 'n': return u"\n"_s;
    case 'r': return u"\r"_s;
    case 't': return u"\t"_s;
    case 'a': return u"\a"_s;
    case 'b': return u"\b"_s;
    case 'e': case 'E': return u"\x1b"_s;
    case 'f': return u"\f"_s;
    case 'v': return u"\v"_s;
    case '\\': return u"\\"_s;
    case '\'': return u"'"_s;
    case '"': return u"\""_s;
    case '?': return u"?"_s;
    case 'x': {
        const QString digits = hexDigits(2);
        return digits.isEmpty() ? u"\\x"_s : QString(QChar(digits.toUShort(nullptr, 16)));
    }
    case 'u': case 'U': {
        const QString digits = hexDigits(c == u'u' ? 4 : 8);
        if (digits.isEmpty())
            return u"\\"_s + c;
        const char32_t code = digits.toUInt(nullptr, 16);
        return QString::fromUcs4(&code, 1);
    }
    default:
        if (c >= u'0' && c <= u'7') {
            QString digits(c);
            while (digits.size() < 3 && i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'7')
                digits += text.at(i++);
            return QString(QChar(digits.toUShort(nullptr, 8)));
        }
        return u"\\"_s + c;
    }
}

} // namespace

Words split(const QString &line)
{
    Words result;
    QString word;
    bool inWord = false;
    qsizetype i = 0;
    const qsizetype n = line.size();
    while (i < n) {
        const QChar c = line.at(i);
        if (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n') {
            if (inWord) {
                result.words << word;
                word.clear();
                inWord = false;
            }
            ++i;
        } else if (c == u'#' && !inWord) {
            break;
        } else if (c == u'\'') {
            const qsizetype end = line.indexOf(u'\'', i + 1);
            if (end < 0) {
                result.error = u"unclosed single quote"_s;
                return result;
            }
            word += line.mid(i + 1, end - i - 1);
            inWord = true;
            i = end + 1;
        } else if (c == u'$' && i + 1 < n && line.at(i + 1) == u'\'') {
            i += 2;
            bool closed = false;
            while (i < n) {
                const QChar q = line.at(i);
                if (q == u'\'') {
                    closed = true;
                    ++i;
                    break;
                }
                if (q == u'\\' && i + 1 < n) {
                    ++i;
                    word += ansiEscape(line, i);
                } else {
                    word += q;
                    ++i;
                }
            }
            if (!closed) {
                result.error = u"unclosed $' quote"_s;
                return result;
            }
            inWord = true;
        } else if (c == u'"') {
            ++i;
            bool closed = false;
            while (i < n) {
                const QChar q = line.at(i);
                if (q == u'"') {
                    closed = true;
                    ++i;
                    break;
                }
                if (q == u'\\' && i + 1 < n && QStringView(u"\"\\$`").contains(line.at(i + 1))) {
                    word += line.at(i + 1);
                    i += 2;
                } else {
                    word += q;
                    ++i;
                }
            }
            if (!closed) {
                result.error = u"unclosed double quote"_s;
                return result;
            }
            inWord = true;
        } else if (c == u'\\') {
            if (i + 1 < n)
                word += line.at(i + 1);
            i += 2;
            inWord = true;
        } else {
            word += c;
            inWord = true;
            ++i;
        }
    }
    if (inWord)
        result.words << word;
    return result;
}

std::optional<Assignment> assignment(const QString &line)
{
    static const QRegularExpression pattern(u"^\\s*([A-Za-z_][A-Za-z0-9_]*)=(.*)$"_s,
                                            QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = pattern.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    return Assignment{match.captured(1), match.captured(2)};
}

} // namespace ScriptParser
