// SPDX-License-Identifier: MIT
// The text-output members of the component: HTML export, printing on a surface, plain text
// out of HTML, and sizes, durations and paths for people to read.

#include "kiv.h"
#include "kiv_p.h"
#include "optional_arguments.h"
#include "core/interface_text.h"

#include "text/picture_surface.h"
#include "text/text_format.h"
#include "text/text_printer.h"
#include "platform/message_boxes.h"

#include <QDateTime>
#include <QLocale>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {


// The date and time in the system's general format: short date, time with seconds.
QString generalDateTime(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    // Every 't' is removed from the long time format, doubled spaces are collapsed and the result
    // is trimmed. For example, "HH:mm:ss t" becomes "HH:mm:ss ".
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The long time format may name the time zone; the general format does not.
    timeFormat.remove(u't').replace("  "_L1, " "_L1);
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' + locale.toString(when.time(), timeFormat.trimmed());
}

} // namespace

bool KivPrivate::textW2HTML(const QString &text, const QString &toFile, const QString &title,
                            const QString &fontName, int fontSize, bool rightToLeft)
{
    // Empty text returns false without creating a file.
    if (text.isEmpty())
        return false;
    // Without a title, the page is titled with the interface texts Translated and By, the
    // component title, and the current date and time.
    const QString pageTitle = !title.isEmpty()
            ? title
            : interfaceText(InterfaceText::Translated) + u' ' + interfaceText(InterfaceText::By) + u' ' + ComponentTitle + u' '
                    + generalDateTime(QDateTime::currentDateTime());
    // The page is saved in UTF-8 with backup on, so an existing file is kept as a backup rather
    // than silently overwritten.
    return files.save(toFile, TextFormat::htmlPage(text, pageTitle, fontName, fontSize, rightToLeft), Kiv::Utf8,
                    true, true);
}

int KivPrivate::textWPrint(QObject *target, const QString &text, int percentMargin, bool rightToLeft, bool autoHeight)
{
    PictureSurface *surface = TextPrinter::surfaceOf(target);
    // A target that is neither a widget nor a picture surface draws nothing and gives 0.
    if (!surface)
        return 0;
    // The outcome starts as Printed. Only a report of OutOfMemory from print changes what is
    // returned.
    TextPrinter::Outcome outcome = TextPrinter::Outcome::Printed;
    const int height = TextPrinter::print(*surface, text, percentMargin, rightToLeft, autoHeight, &outcome);
    // When memory runs out, error 7 is shown and 0 is returned, even though print returned a
    // height.
    if (outcome == TextPrinter::Outcome::OutOfMemory) {
        showMessage(u"Error number 7 in function TextWPrint():\n\nOut of memory"_s, MessageBoxStyle::IconCritical);
        return 0;
    }
    return height;
}

QString KivPrivate::getTextFromHTML(const QString &html) const
{
    return TextFormat::textFromHtml(html);
}

QString KivPrivate::formatKMG(const QVariant &number, bool isByte) const
{
    return TextFormat::formatKmg(number, isByte);
}

QString KivPrivate::formatSecToHMS(int seconds, bool isMilliSeconds, bool showDecimal) const
{
    return TextFormat::formatSecToHms(seconds, isMilliSeconds, showDecimal);
}

QString KivPrivate::stripPathText(const QString &file, int maxLength, const QString &splitChr) const
{
    return TextFormat::stripPathText(file, maxLength, splitChr);
}

bool Kiv::TextW2HTML(QString *TextW, QString *ToFile, const QString &Title, const QString &FontName, short FontSize,
                     bool *RightToLeft)
{
    // A null text or file pointer gives false without writing anything. An omitted direction means
    // left to right.
    return TextW && ToFile && d->textW2HTML(*TextW, *ToFile, Title, FontName, FontSize, RightToLeft && *RightToLeft);
}

int Kiv::TextWPrint(QObject *ToObject, QString *TextW, short *PercentMargin, QVariant *RightToLeft, bool *AutoHeight)
{
    // An omitted reading direction is left to right.
    const bool rightToLeft = RightToLeft && RightToLeft->isValid() && RightToLeft->toBool();
    // An omitted text is passed on through valueOr. The margin defaults to 2 percent and automatic
    // height defaults to on.
    return d->textWPrint(ToObject, valueOr(TextW), valueOr(PercentMargin, 2), rightToLeft,
                         valueOr(AutoHeight, true));
}

QString Kiv::GetTextFromHTML(QString *HTML)
{
    // A null HTML pointer yields an empty string.
    return HTML ? d->getTextFromHTML(*HTML) : QString();
}

QString Kiv::FormatKMG(QVariant *Number, bool *IsByte)
{
    // An omitted IsByte counts as false, so the result uses decimal units, for example "1 K" for
    // 1000.
    return d->formatKMG(valueOr(Number), IsByte && *IsByte);
}

QString Kiv::FormatSecToHMS(int Seconds, bool *IsMilliSeconds, bool *ShowDecimal)
{
    // Null flags count as false, so by default Seconds is read as whole seconds with no decimal
    // part.
    return d->formatSecToHMS(Seconds, IsMilliSeconds && *IsMilliSeconds, ShowDecimal && *ShowDecimal);
}

QString Kiv::StripPathText(const QString &sFile, short *MaxLength, QString *SplitChr)
{
    // An empty separator is replaced by a backslash in the caller's own variable as well. An
    // omitted separator also means a backslash, and MaxLength defaults to 45.
    if (SplitChr && SplitChr->isEmpty())
        *SplitChr = u"\\"_s;
    return d->stripPathText(sFile, valueOr(MaxLength, 45), valueOr(SplitChr, u"\\"_s));
}

} // namespace Parlon
