// SPDX-License-Identifier: MIT
#include "querystring.h"

#include "http/hexdigit.h"

namespace ParlonService {

namespace {

// The length of a UTF-8 sequence cut off at the end of the bytes, or 0.
qsizetype truncatedTail(const QByteArray &bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype i = size - 1; i >= 0 && i >= size - 3; --i) {
        const auto b = static_cast<unsigned char>(bytes.at(i));
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for the lead byte
        if (b < 0xC0)
            return 0;
        const qsizetype needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
        return size - i < needed ? size - i : 0;
    }
    return 0;
}

} // namespace

QByteArray percentDecode(QByteArrayView encoded)
{
    QByteArray out;
    out.reserve(encoded.size());
    const qsizetype size = encoded.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char c = encoded.at(i);
        if (c == '+') {
            out += ' ';
        } else if (c == '%') {
            if (size - i < 3)
                break; // an escape cut short by the end of the address
            const int high = hexDigitValue(encoded.at(i + 1));
            const int low = hexDigitValue(encoded.at(i + 2));
            if (high < 0 || low < 0) {
                out += c;
                continue;
            }
            out += char(high * 16 + low);
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

QString decodeQueryText(QByteArrayView encoded)
{
    QByteArray bytes = percentDecode(encoded);
    bytes.chop(truncatedTail(bytes));
    QString text = QString::fromUtf8(bytes);
    text.remove(QChar(u'\0'));
    return text;
}

QueryString::QueryString(const QByteArray &rawQuery)
    : m_raw(rawQuery)
{
    qsizetype start = 0;
    while (start <= m_raw.size()) {
        qsizetype end = m_raw.indexOf('&', start);
        if (end < 0)
            end = m_raw.size();
        const QByteArrayView item = QByteArrayView(m_raw).sliced(start, end - start);
        if (!item.isEmpty()) {
            const qsizetype equals = item.indexOf('=');
            if (equals < 0) {
                m_items.append({percentDecode(item), QByteArray(), end});
            } else {
                m_items.append({percentDecode(item.first(equals)), item.sliced(equals + 1).toByteArray(),
                                start + equals + 1});
            }
        }
        start = end + 1;
    }
}

const QueryString::Item *QueryString::find(QByteArrayView key) const
{
    for (const Item &item : m_items) {
        if (item.key == key)
            return &item;
    }
    return nullptr;
}

bool QueryString::contains(QByteArrayView key) const
{
    return find(key) != nullptr;
}

QByteArray QueryString::raw(QByteArrayView key) const
{
    const Item *item = find(key);
    return item ? item->value : QByteArray();
}

QString QueryString::text(QByteArrayView key) const
{
    return decodeQueryText(raw(key));
}

QByteArray QueryString::rawToEnd(QByteArrayView key) const
{
    const Item *item = find(key);
    return item ? m_raw.mid(item->valueOffset) : QByteArray();
}

} // namespace ParlonService
