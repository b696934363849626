// SPDX-License-Identifier: MIT
// The translation members of the component and the internal routines of the translation
// engine that other parts of the component use (Private_Translate, PollCancel, ...).

#include "translation/translation_answers.h"
#include "download_list_transport.h"
#include "translation/text_translation_job.h"
#include "translation/translation_requests.h"
#include "core/interface_text.h"

#include "kiv.h"
#include "kiv_p.h"
#include "platform/message_boxes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

namespace T = InterfaceText;

// Long loops poll for a cancel between every row and token; pending events run at most this
// often there, so that a job over a long text is not slowed down by the event pump.
constexpr int PumpIntervalMs = 5;
// How long a wait for the next event lasts at most when none arrives.
constexpr int WaitSliceMs = 20;

} // namespace

QString Kiv::Translate(const QString &sText, const QVariant &ToLngPairIndexOrLanguageOrCode,
                       const QVariant &FromLngPairIndexOrLanguageOrCode, bool *bClearCache)
{
    namespace T = InterfaceText;
    if (sText.isEmpty()) {
        d->state().errorText = d->interfaceText(T::NoTextToTranslate) + u'!';
        d->raiseTranslationDone(0, d->state().errorText, false);
        d->showMessage(d->state().errorText, MessageBoxStyle::IconWarning);
        return {};
    }

    const QPointer<Kiv> alive(this);
    d->state().errorText.clear();
    QString result;
    QString englishName;
    qint16 index = 0;
    const QString to = d->resolveLanguage(ToLngPairIndexOrLanguageOrCode, KivPrivate::Role::To, englishName, index);
    if (!alive)
        return {};
    if (d->state().errorText.isEmpty()) {
        englishName.clear();
        index = 0;
        const QString from = d->resolveLanguage(FromLngPairIndexOrLanguageOrCode, KivPrivate::Role::From,
                                                englishName, index);
        if (!alive)
            return {};
        if (d->state().errorText.isEmpty()) {
            bool clearCache = bClearCache && *bClearCache;
            result = d->privateTranslate(sText, to, from, clearCache);
            if (!alive || d->state().errorText.isEmpty())
                return result;
            // An early exit of the job: it raised no event of its own.
            d->raiseTranslationDone(0, d->state().errorText, false);
            if (!alive)
                return result;
        }
    }
    d->state().errorText.clear();
    return result;
}

void Kiv::TranslateCancel(bool *NoMsgBoxToUser)
{
    d->translateCancel(NoMsgBoxToUser && *NoMsgBoxToUser);
}

bool Kiv::isTranslating() const
{
    return d->translation.isTranslating;
}

QString KivPrivate::privateTranslate(const QString &text, const QString &toCode, const QString &fromCode,
                                     bool &clearCache, const QString &caption, bool *succeeded)
{
    DownloadListTransport transport(*this);
    TextTranslationJob job(*this, transport, text, toCode, fromCode, clearCache, caption);
    const QString result = job.run();
    if (succeeded)
        *succeeded = job.outcome().succeeded();
    return result;
}

void KivPrivate::translateCancel(bool quietly)
{
    translation.cancelRequested = true;
    translation.cancelQuietly = quietly;
    translation.isTranslating = false;
}

bool KivPrivate::pollCancel()
{
    const QPointer<Kiv> alive(q);
    if (!translation.lastEventPump.isValid() || translation.lastEventPump.elapsed() >= PumpIntervalMs) {
        QCoreApplication::processEvents();
        if (!alive)
            return true; // the component is gone: whatever runs must stop
        translation.lastEventPump.start();
    }
    if (!translation.cancelRequested)
        return false;
    translation.cancelRequested = false;
    bool cancel = true;
    if (translation.cancelQuietly || state().silentMode) {
        translation.cancelQuietly = false;
    } else {
        cancel = showMessage(interfaceText(T::ConfirmCancel),
                             MessageBoxStyle::YesNo | MessageBoxStyle::IconCritical | MessageBoxStyle::DefaultButton2)
                == MessageBoxAnswer::Yes;
        if (!alive)
            return true;
    }
    if (cancel && state().errorText.isEmpty())
        state().errorText = interfaceText(T::InterruptedByYou);
    return cancel;
}

void KivPrivate::waitForEvents()
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.start(WaitSliceMs);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void KivPrivate::killTempFiles(const QString &pattern)
{
    const QFileInfo wanted(pattern.isEmpty() ? state().pathKiv + "*.tmp"_L1 : pattern);
    const QDir folder = wanted.dir();
    const QStringList names = folder.entryList({wanted.fileName()}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &name : names)
        QFile::remove(folder.filePath(name)); // failures are ignored
}

QString KivPrivate::readAnswerField(const QString &answer, int field, const QString &toCode, const QString &fromCode,
                                    const QString &requestAddress, bool *retry)
{
    using namespace Translation;
    if (retry)
        *retry = false;
    const QString value = readField(answer, AnswerField(field));
    if (AnswerField(field) != AnswerField::TranslatedText || !value.isEmpty())
        return value;

    const QPointer<Kiv> alive(q);
    const QString details = readField(answer, AnswerField::ResponseDetails);
    switch (classifyMissingTranslation(details, englishText(T::InvalidPair),
                                       englishText(T::NotReliablyDetected),
                                       englishText(T::SuspectedAbuse))) {
    case MissingTranslation::InvalidLanguagePair: {
        const QString from = getLanguageName(fromCode, false, false, false);
        const QString to = alive ? getLanguageName(toCode, false, true, false) : QString();
        if (!alive)
            return {};
        state().errorText = interfaceText(T::Sorry) + ", "_L1 + interfaceText(T::Translation).toLower() + u' '
                + interfaceText(T::From) + " '"_L1 + from + "' "_L1 + interfaceText(T::To).toLower() + " '"_L1 + to
                + "' "_L1 + interfaceText(T::NotSupported) + u'.';
        showMessage(state().errorText, MessageBoxStyle::IconWarning);
        break;
    }
    case MissingTranslation::SourceNotDetected:
        state().errorText = interfaceText(T::Sorry) + ", "_L1 + interfaceText(T::NotReliablyDetected) + u'.';
        showMessage(state().errorText, MessageBoxStyle::IconWarning);
        break;
    case MissingTranslation::SuspectedAbuse:
        run(state().configuration.errorsPage, Kiv::ActivateAndDisplay, false);
        if (!alive)
            return {};
        state().errorText = interfaceText(T::SuspectedAbuse).toUpper() + u'!';
        if (state().silentMode) {
            translation.cancelRequested = true; // the job ends at its next poll
        } else if (showMessage(state().errorText, MessageBoxStyle::RetryCancel | MessageBoxStyle::IconWarning)
                           == MessageBoxAnswer::Retry
                   && alive) {
            state().errorText.clear();
            if (retry)
                *retry = true;
            return u"4"_s;
        }
        break;
    case MissingTranslation::Other:
        // An answer that names no cause (a page, a cut answer) is one that returned nothing usable.
        state().errorText = details.trimmed().isEmpty() ? interfaceText(T::NothingReturned)
                                                : interfaceText(T::Sorry) + ", "_L1 + details;
        showMessage(state().errorText + "\n\n"_L1 + answer + "\n\n"_L1 + requestAddress, MessageBoxStyle::IconWarning);
        break;
    }
    return {};
}

} // namespace Parlon
