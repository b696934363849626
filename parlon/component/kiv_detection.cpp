// SPDX-License-Identifier: MIT
// Language detection, page fetches and web-page translation: the members, which hand the work
// to the translation subsystem's detector.

#include "download_list_transport.h"
#include "kiv.h"
#include "kiv_p.h"

#include "translation/language_detector.h"
#include "translation/translation_requests.h"

namespace Parlon {

QString KivPrivate::detectLanguage(const QString &text, bool showMessageBox, bool *reliable, QVariant *confidence)
{
    DownloadListTransport transport(*this);
    return LanguageDetector(*this, transport).detect(text, showMessageBox, reliable, confidence);
}

QString KivPrivate::getTextFromURL(const QString &url)
{
    DownloadListTransport transport(*this);
    return LanguageDetector(*this, transport).readPage(url);
}

QString Kiv::DetectLanguage(const QString &TestText, bool *ShowMsgBox, bool *RetValIsReliable,
                            QVariant *RetValConfidence)
{
    return d->detectLanguage(TestText, ShowMsgBox && *ShowMsgBox, RetValIsReliable, RetValConfidence);
}

QVariant Kiv::DetectLanguageURL(const QString &URL, bool *ShowMsgBox, bool *RetValIsReliable,
                                QVariant *RetValConfidence)
{
    const QPointer<Kiv> alive(this);
    const QString page = d->getTextFromURL(URL);
    if (!alive || page.isEmpty())
        return {};
    return d->detectLanguage(d->getTextFromHTML(page), ShowMsgBox && *ShowMsgBox, RetValIsReliable,
                             RetValConfidence);
}

QString Kiv::GetTextFromURL(const QString &URL)
{
    return d->getTextFromURL(URL);
}

void Kiv::TranslateURL(const QString &URL, const QVariant &ToLngPairIndexOrLanguageOrCode,
                       const QVariant &FromLngPairIndexOrLanguageOrCode)
{
    if (URL.isEmpty())
        return;
    const QPointer<Kiv> alive(this);
    d->state().errorText.clear();
    QString englishName;
    qint16 index = 0;
    const QString to = d->resolveLanguage(ToLngPairIndexOrLanguageOrCode, KivPrivate::Role::To, englishName, index);
    if (!alive)
        return;
    QString from;
    if (d->state().errorText.isEmpty()) {
        englishName.clear();
        index = 0;
        from = d->resolveLanguage(FromLngPairIndexOrLanguageOrCode, KivPrivate::Role::From, englishName, index);
        if (!alive)
            return;
    }
    if (!d->state().errorText.isEmpty()) {
        d->state().errorText.clear(); // ResolveLanguage has told the user
        return;
    }
    d->run(Translation::pageTranslationAddress(d->state().configuration.pageServiceBase.toString(), to, from, URL),
           Kiv::ActivateAndDisplay, false);
}

} // namespace Parlon
