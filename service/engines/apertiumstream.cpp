// SPDX-License-Identifier: MIT
#include "apertiumstream.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace ParlonService::ApertiumStream {

namespace {

bool isSpecial(char16_t c)
{
    switch (c) {
    case u'\\': case u'[': case u']': case u'^': case u'$': case u'/': case u'@': case u'<': case u'>':
    case u'{': case u'}':
        return true;
    default:
        return false;
    }
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f' || c == u'\v';
}

} // namespace

QByteArray encodeUnit(quint64 id, QStringView text)
{
    QString out;
    out.reserve(text.size() + 24);
    out += u"[#"_s + QString::number(id) + u']';
    for (qsizetype i = 0; i < text.size();) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\0') {
            ++i; // a NUL would end the unit early
            continue;
        }
        if (isBlank(c)) {
            qsizetype end = i;
            while (end < text.size() && isBlank(text.at(end).unicode()))
                ++end;
            if (end - i == 1 && c == u' ') {
                out += u' ';
            } else {
                // Anything but a single space is formatting, kept in place as a blank.
                out += u'[';
                for (qsizetype k = i; k < end; ++k)
                    out += text.at(k);
                out += u']';
            }
            i = end;
            continue;
        }
        if (isSpecial(c))
            out += u'\\';
        out += text.at(i);
        ++i;
    }
    out += u".[]";
    return out.toUtf8();
}

std::optional<DecodedUnit> decodeUnit(QByteArrayView record)
{
    const QString raw = QString::fromUtf8(record);
    if (!raw.startsWith(u"[#"))
        return std::nullopt;
    const qsizetype close = raw.indexOf(u']', 2);
    if (close < 0)
        return std::nullopt;
    bool ok = false;
    const quint64 id = QStringView(raw).sliced(2, close - 2).toULongLong(&ok);
    if (!ok)
        return std::nullopt;

    QString body = raw.mid(close + 1);
    // Take off the sentence end and the blank that the unit was sent with.
    qsizetype end = body.size();
    while (end > 0 && body.at(end - 1).isSpace())
        --end;
    if (end >= 2 && body.at(end - 2) == u'[' && body.at(end - 1) == u']') {
        end -= 2;
        if (end >= 1 && body.at(end - 1) == u'.' && !(end >= 2 && body.at(end - 2) == u'\\'))
            end -= 1;
    }
    body.truncate(end);

    QString text;
    text.reserve(body.size());
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        if (c == u'\\' && i + 1 < body.size()) {
            text += body.at(++i);
        } else if (c == u'[') {
            const bool wordBound = i + 1 < body.size() && body.at(i + 1) == u'[';
            // A blank: its content is formatting that goes back in place; word-bound blanks
            // ("[[...]]") only carry markup and are dropped.
            qsizetype k = i + (wordBound ? 2 : 1);
            QString content;
            while (k < body.size()) {
                const QChar d = body.at(k);
                if (d == u'\\' && k + 1 < body.size()) {
                    content += body.at(k + 1);
                    k += 2;
                    continue;
                }
                if (d == u']')
                    break;
                content += d;
                ++k;
            }
            if (wordBound && k + 1 < body.size() && body.at(k + 1) == u']')
                ++k;
            if (!wordBound)
                text += content;
            i = k;
        } else {
            text += c;
        }
    }
    return DecodedUnit{id, text.trimmed()};
}

QString withoutWordBoundBlankStages(const QString &script)
{
    QStringList stages;
    QString stage;
    QChar quote;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script.at(i);
        // An escaped character is copied with its backslash (outside single quotes, where a
        // backslash is just a character).
        if (c == u'\\' && quote != u'\'' && i + 1 < script.size()) {
            stage += c;
            stage += script.at(++i);
            continue;
        }
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u'|') {
            stages << stage;
            stage.clear();
            continue;
        }
        stage += c;
    }
    stages << stage;

    const auto isWordBoundBlankStage = [](const QString &command) {
        const QString program = command.trimmed().section(u' ', 0, 0);
        return program == "apertium-wblank-attach"_L1 || program == "apertium-wblank-detach"_L1;
    };
    QStringList kept;
    for (const QString &command : std::as_const(stages)) {
        if (!isWordBoundBlankStage(command))
            kept << command.trimmed();
    }
    return kept.size() == stages.size() ? script : kept.join(" | "_L1);
}

} // namespace ParlonService::ApertiumStream
