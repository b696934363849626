#pragma once

#include <QString>
#include <QStringView>

// A stand-in for the component's URL query encoding in unit tests of request building: ASCII
// letters and digits pass, a space becomes "+", every other character becomes its UTF-8
// bytes as %XX (a surrogate, taken alone, as U+FFFD). The component itself uses its own
// encoder; this only feeds the pure code.
inline void testUrlEncode(QStringView text, QString &out)
{
    static const char hex[] = "0123456789ABCDEF";
    const auto percent = [&out](unsigned byte) {
        out += u'%';
        out += QLatin1Char(hex[byte >> 4]);
        out += QLatin1Char(hex[byte & 0xF]);
    };
    for (const QChar c : text) {
        char16_t u = c.unicode();
        if ((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z')) {
            out += c;
        } else if (u == u' ') {
            out += u'+';
        } else if (u == 0) {
            continue;
        } else if (u < 0x80) {
            percent(u);
        } else if (u < 0x800) {
            percent(0xC0 | (u >> 6));
            percent(0x80 | (u & 0x3F));
        } else {
            if (c.isSurrogate())
                u = 0xFFFD;
            percent(0xE0 | (u >> 12));
            percent(0x80 | ((u >> 6) & 0x3F));
            percent(0x80 | (u & 0x3F));
        }
    }
}
