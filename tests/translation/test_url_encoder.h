#pragma once

#include <QString>
#include <QStringView>

// A stand-in for the component's URL query encoding in unit tests of request building: ASCII
// letters and digits pass, a space becomes "+", every other character becomes its UTF-8
// bytes as %XX. The component itself uses its own encoder; this only feeds the pure code.
inline void testUrlEncode(QStringView text, QString &out)
{
    static const char hex[] = "0123456789ABCDEF";
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) {
            out += c;
        } else if (u == u' ') {
            out += u'+';
        } else {
            for (const char byte : QString(c).toUtf8()) {
                out += u'%';
                out += QLatin1Char(hex[(quint8(byte) >> 4) & 0xF]);
                out += QLatin1Char(hex[quint8(byte) & 0xF]);
            }
        }
    }
}
