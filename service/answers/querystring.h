// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace ParlonService {

// Decodes a query value as the clients encode it: "+" is a space and %XX a byte. Clients cut
// long addresses at a fixed length, even inside an escape, so a "%" with fewer than two
// characters left at the end is dropped; a "%" not followed by two hexadecimal digits elsewhere
// is kept as it stands. Decoding never fails.
QByteArray percentDecode(QByteArrayView encoded);

// percentDecode, then UTF-8: a multi-byte sequence cut off at the end is dropped, other invalid
// bytes become U+FFFD, and U+0000 is removed.
QString decodeQueryText(QByteArrayView encoded);

// The items of a request's query, in order, split at "&" and at the first "=" of each item.
class QueryString
{
public:
    explicit QueryString(const QByteArray &rawQuery);

    bool contains(QByteArrayView key) const;
    QByteArray raw(QByteArrayView key) const;   // the value of the first such key, still encoded
    QString text(QByteArrayView key) const;     // ... decoded with decodeQueryText

    // The value of the first such key together with everything that follows it in the query,
    // unsplit: for a value that is an address inserted without encoding, "&" included.
    QByteArray rawToEnd(QByteArrayView key) const;

private:
    struct Item
    {
        QByteArray key;
        QByteArray value;
        qsizetype valueOffset;
    };
    const Item *find(QByteArrayView key) const;

    QByteArray m_raw;
    QList<Item> m_items;
};

} // namespace ParlonService
