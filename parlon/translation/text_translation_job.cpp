// SPDX-License-Identifier: MIT
#include "text_translation_job.h"

#include "translation_answers.h"
#include "core/interface_text.h"

#include "translation_host.h"
#include "platform/message_boxes.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <utility>

using namespace Qt::StringLiterals;

namespace Parlon {
namespace {

namespace T = InterfaceText;
using namespace Translation;

constexpr int DefaultMaxUri = 2048;
// The status text turns to a line per request when a job sends more than this many.
constexpr qsizetype ManyRequests = 301;
// Requests of an asynchronous job on their way at once: enough to keep every connection of the
// download list busy while answers are read, few enough that a job of many megabytes holds
// only these addresses as text and only these records in the list carry one.
constexpr qsizetype SendWindow = 48;

int clamped(qint64 value)
{
    return int(qBound(qint64(std::numeric_limits<int>::min()), value, qint64(std::numeric_limits<int>::max())));
}

QString number(qint64 value)
{
    return QString::number(value);
}

} // namespace

TextTranslationJob::TextTranslationJob(TranslationHost &host, RequestTransport &transport, const QString &text,
                               const QString &toCode, const QString &fromCode, bool clearCache, const QString &caption)
    : d(host)
    , m_state(host.translationState())
    , m_component(host.lifetime())
    , m_transport(transport)
    , m_text(text)
    , m_to(toCode)
    , m_from(fromCode)
    , m_clearCache(clearCache)
    , m_caption(caption)
{
}

QString TextTranslationJob::it(int n) const
{
    return d.interfaceText(n);
}

bool TextTranslationJob::cancelled()
{
    if (!d.pollCancel())
        return false;
    m_failure = Outcome::Kind::Cancelled;
    return true;
}

qint64 TextTranslationJob::elapsed() const
{
    return qMax<qint64>(1, m_clock.elapsed());
}

QString TextTranslationJob::run()
{
    // One job at a time: a call during a job changes nothing.
    if (m_state.isTranslating)
        return {};

    // The service's terms are accepted once; the page mode needs no consent.
    if (!m_state.translateModeGT && !d.consentGiven() && !askConsent())
        return {};

    if (m_text.isEmpty()) {
        m_state.isTranslating = false;
        d.state().errorText = it(T::NoTextToTranslate);
        return {};
    }

    // The answers are kept in the working folder.
    if (!QFileInfo(d.state().pathKiv).isDir() && !d.makeDir(d.state().pathKiv)) {
        if (gone())
            return {};
        d.state().errorText = it(T::CanNotCreateDirectory);
        d.showMessage(d.state().errorText + ":\n'"_L1 + d.state().pathKiv + "'."_L1, MessageBoxStyle::IconCritical);
        return {};
    }

    m_state.isTranslating = true;
    m_state.interruption = {};
    if (m_caption.isEmpty())
        m_caption = it(T::PreparingTranslation);
    m_clock.start();
    m_asynchronous = m_state.translateModeAsync;
    m_pageMode = m_state.translateModeGT;
    m_toName = d.getLanguageName(m_to, false, true, false);
    if (gone())
        return {};

    translate();
    if (gone())
        return {};
    finish();
    return m_result;
}

bool TextTranslationJob::askConsent()
{
    d.openTermsPage();
    if (gone())
        return false;
    // The question is asked even in silent mode: nothing is sent without the user's consent.
    const bool silent = d.state().silentMode;
    d.state().silentMode = false;
    const int answer = d.showMessage(it(T::MustReadAndAccept) + u' ' + it(T::TermsOfUse) + u' '
                                             + it(T::BeforeYouCanStart) + u' ' + ComponentTitle + "!\n\n"_L1
                                             + it(T::HaveYouReadAndAccept) + u' ' + it(T::TermsOfUse) + u'?',
                                     MessageBoxStyle::YesNo | MessageBoxStyle::IconQuestion
                                             | MessageBoxStyle::DefaultButton2);
    if (gone())
        return false;
    d.state().silentMode = silent;
    if (answer != MessageBoxAnswer::Yes) {
        d.state().errorText = it(T::MustReadAndAccept) + u' ' + it(T::TermsOfUse) + u'!';
        return false;
    }
    d.recordConsent(); // records the consent
    d.state().errorText.clear();
    return !gone();
}

void TextTranslationJob::translate()
{
    // No source language: it is detected from the text's beginning.
    if (m_from.isEmpty()) {
        bool reliable = false;
        m_from = d.detectLanguage(m_text.left(200), false, &reliable, nullptr);
        if (gone() || !d.state().errorText.isEmpty())
            return;
    }

    m_fromName = d.getLanguageName(m_from, false, false, false);
    if (gone())
        return;

    // From and To the same: the user decides; without an answer the text comes back as it is.
    if (m_to == m_from) {
        d.state().errorText = it(T::SameLanguage) + " '"_L1 + m_toName + "'."_L1;
        const int answer = d.showMessage(d.state().errorText + "\n\n"_L1 + it(T::DoYouWantToContinue),
                                         MessageBoxStyle::YesNo | MessageBoxStyle::IconWarning
                                                 | MessageBoxStyle::DefaultButton2);
        if (gone())
            return;
        if (answer != MessageBoxAnswer::Yes) {
            if (answer != MessageBoxAnswer::None)
                d.state().errorText.clear();
            m_result = m_text;
            return;
        }
    }

    raiseProgress(0, it(T::Wait) + "... "_L1 + m_caption, 0, false);
    if (gone())
        return;
    d.state().errorText.clear();

    // Rows, then tokens and chunks; the download list is emptied in between.
    const CancelPoll poll = [this] { return d.pollCancel(); };
    if (!m_rows.select(m_text, poll))
        return;
    m_transport.reset();
    if (gone())
        return;
    const QString base = m_pageMode
            ? pageBaseAddress(d.state().configuration.pageServiceBase.toString(), m_from, m_to)
            : translateBaseAddress(d.state().configuration.translateServiceBase.toString(), m_state.googleVersion, m_state.googleKey,
                                   m_state.googleUserIP, m_from, m_to);
    // Rows are encoded where they lie in the job's text, without a copy.
    const UrlEncoder encode = [this](QStringView text, QString &out) {
        out += d.encodeUniURL(QString::fromRawData(text.data(), text.size()));
    };
    if (!buildRequests(m_rows, base, m_state.maxUri, encode, m_plan, poll))
        return;

    // The transport is sized for the job, and the status line tells what will be sent.
    const qsizetype requests = m_plan.addresses.size();
    m_steps = ProgressSteps(requests, m_asynchronous);
    m_transport.prepareJob(int(qMin<qsizetype>(qMax<qsizetype>(1, requests), std::numeric_limits<short>::max())));
    if (gone())
        return;
    m_statusText = it(T::Sending) + u' ' + number(requests) + u' ' + it(T::TranslationRequests) + ", "_L1
            + number(m_plan.words) + u' ' + it(T::WordsToTranslate) + " ("_L1 + number(m_rows.sentRowCount())
            + u' ' + it(T::Of) + u' ' + number(m_rows.rowCount()) + u' ' + it(T::RowsWillBeTranslated) + u')';
    m_records = QList<int>(requests, 0);
    m_taken = QList<bool>(requests, false);
    m_translations = QList<Translation::HeldText>(requests);
    m_addressLengths.reserve(requests);
    for (const QByteArray &address : std::as_const(m_plan.addresses))
        m_addressLengths << QString::fromUtf8(address).size();

    // Every request is sent; in the asynchronous mode the answers are collected as they come.
    if (send() == Next::End || gone())
        return;
    if (m_asynchronous && requests > 0 && (collect() == Next::End || gone()))
        return;

    reassemble();
}

QString TextTranslationJob::address(qsizetype chunk) const
{
    return QString::fromUtf8(m_plan.addresses.at(chunk));
}

std::optional<TextTranslationJob::Next> TextTranslationJob::queueNext(bool sending)
{
    const qsizetype k = m_queued++;
    m_records[k] = m_transport.queue(address(k), m_clearCache);
    if (gone())
        return Next::End;
    // A request that failed already ends the job: the rest are not sent, so that a service
    // that stopped answering ends a large job as soon as a small one.
    if (m_transport.anyFailed())
        return Next::Reassemble;
    // While answers are read, the status line tells which was read last.
    if (sending && m_plan.addresses.size() > ManyRequests)
        m_statusText = processingLine(k + 1, k);
    sendingStep(k);
    if (gone())
        return Next::End;
    return std::nullopt;
}

TextTranslationJob::Next TextTranslationJob::send()
{
    for (qsizetype k = 0; k < m_plan.addresses.size(); ++k) {
        if (cancelled())
            return Next::End;
        if (m_asynchronous) {
            // The first requests of the window; each answer taken sends the next.
            if (k == SendWindow)
                break;
            if (const std::optional<Next> end = queueNext(true))
                return *end;
        } else {
            if (!sendSynchronously(k))
                return Next::Reassemble;
            m_done += m_plan.chunkCharacters.at(k);
            m_charactersPerSecond = charactersPerSecond(m_done, elapsed());
            m_statusText = processingLine(k + 1, k);
            sendingStep(k);
            m_plan.addresses[k] = QByteArray(); // answered: the address is not needed again
        }
        if (gone())
            return Next::End;
    }
    return Next::Reassemble;
}

bool TextTranslationJob::sendSynchronously(qsizetype chunk)
{
    const QString address = this->address(chunk);
    const QString file = d.state().pathKiv + "~html"_L1 + number(chunk) + ".tmp"_L1;
    for (;;) {
        const Outcome downloaded = m_transport.download(address, file);
        if (gone())
            return false;
        const QString answer = downloaded.succeeded() ? loadAnswer(file) : QString();
        if (gone())
            return false;
        if (answer.isEmpty()) {
            requestFailed(downloaded);
            return false;
        }
        bool retry = false;
        m_translations[chunk] = Translation::HeldText::compact(readAnswer(answer, chunk, &retry));
        if (gone())
            return false;
        // A service error leaves this chunk empty; the job goes on and fails at reassembly.
        if (!retry)
            return true;
    }
}

void TextTranslationJob::sendingStep(qsizetype chunk)
{
    const short percent = m_steps.step();
    m_bytesSent += 2 * m_addressLengths.at(chunk);
    raiseProgress(percent, m_statusText, 0, true);
}

TextTranslationJob::Next TextTranslationJob::collect()
{
    const qsizetype requests = m_plan.addresses.size();
    m_done = 0;
    m_bytesReceived = 0;
    qsizetype taken = 0;
    // Answers mostly come in order: the passes start after the last of the first answers taken
    // and end at the first one not yet there.
    qsizetype firstOpen = 0;
    for (;;) {
        bool progressed = false;
        while (firstOpen < requests && m_taken.at(firstOpen))
            ++firstOpen;
        for (qsizetype k = firstOpen; k < m_queued; ++k) {
            if (cancelled())
                return Next::Reassemble;
            if (m_taken.at(k))
                continue;
            const RequestTransport::State state = m_transport.state(m_records.at(k));
            if (state == RequestTransport::State::Interrupted) {
                // A request that ended without an answer gets none: the job ends with the
                // transport's error text, instead of waiting for a cancel.
                requestFailed(m_transport.outcome(m_records.at(k)));
                return Next::Reassemble;
            }
            if (state != RequestTransport::State::Complete) {
                // The host's requests are sent and answered in their order: a pass ends at the
                // first answer still on its way instead of looking at all those after it, unless
                // a request failed, which the rest of the pass finds and which ends the job.
                if (!m_transport.anyFailed())
                    break;
                continue;
            }

            bool sentAgain = false;
            if (const std::optional<Next> end = takeAnswer(k, sentAgain))
                return *end;
            if (sentAgain)
                break; // the next passes wait for the new answer
            ++taken;
            progressed = true;
            const short percent = m_steps.step();
            m_charactersPerSecond = charactersPerSecond(m_done, elapsed());
            m_statusText = processingLine(taken, k);
            raiseProgress(percent, m_statusText, m_done, true);
            if (gone())
                return Next::End;
            if (taken == requests)
                return Next::Reassemble;
            // The next request takes the answered one's place. Once a request has failed no
            // more are sent; the passes find the failed one and end the job with its reason.
            if (m_queued < requests && !m_transport.anyFailed() && queueNext(false) == Next::End)
                return Next::End;
        }
        if (!progressed) {
            // Nothing new arrived in this pass: wait for the next event (an answer, a timer,
            // the user) rather than spin; the wait is short, so the polls keep their pace.
            d.waitForEvents();
            if (gone())
                return Next::End;
        }
    }
}

std::optional<TextTranslationJob::Next> TextTranslationJob::takeAnswer(qsizetype chunk, bool &sentAgain)
{
    QString answer;
    if (const std::optional<Next> end = fetchAnswer(chunk, answer))
        return end;
    if (answer.isEmpty()) {
        d.state().errorText = it(T::NothingReturned);
        return Next::Reassemble;
    }

    bool retry = false;
    QString translated = readAnswer(answer, chunk, &retry);
    if (gone())
        return Next::End;
    if (retry) {
        // Read again, the stored answer would only say the same: the request is sent anew,
        // bypassing the cache.
        m_transport.cancel(m_records.at(chunk));
        if (gone())
            return Next::End;
        m_records[chunk] = m_transport.queue(address(chunk), true);
        if (gone())
            return Next::End;
        sentAgain = true;
        return std::nullopt;
    }
    if (translated.isEmpty()) {
        if (d.state().errorText.isEmpty())
            d.state().errorText = it(T::NothingReturned);
        return Next::Reassemble;
    }
    m_translations[chunk] = Translation::HeldText::compact(std::move(translated));
    m_done += m_plan.chunkCharacters.at(chunk);
    m_taken[chunk] = true;
    // Taken: the address is not needed again, here or in the transport.
    m_plan.addresses[chunk] = QByteArray();
    m_transport.answerTaken(m_records.at(chunk));
    return std::nullopt;
}

std::optional<TextTranslationJob::Next> TextTranslationJob::fetchAnswer(qsizetype chunk, QString &answer)
{
    const QString address = this->address(chunk);
    const QString file = m_transport.answerFile(m_records.at(chunk));
    if (file.isEmpty()) {
        invalidRequest(chunk);
        return Next::Reassemble;
    }
    if (QFileInfo(file).size() > 0) {
        answer = loadAnswer(file);
        return gone() ? std::optional(Next::End) : std::nullopt;
    }
    // An empty answer is asked for again, from the server and synchronously. The other
    // requests keep their records, so that the job can still finish.
    m_transport.cancel(m_records.at(chunk));
    if (gone())
        return Next::End;
    d.state().errorText.clear();
    m_transport.forgetCachedAnswer(address);
    const QString retryFile = d.state().pathKiv + number(chunk) + ".tmp"_L1;
    const Outcome downloaded = m_transport.download(address, retryFile);
    if (gone())
        return Next::End;
    if (!downloaded.succeeded()) {
        invalidRequest(chunk);
        return Next::Reassemble;
    }
    answer = loadAnswer(retryFile);
    return gone() ? std::optional(Next::End) : std::nullopt;
}

void TextTranslationJob::requestFailed(const Outcome &ending)
{
    // One message for one cause, whichever transport carried the request: a service that
    // could not be reached is a lost connection; one that answered badly, late or not at all
    // returned nothing.
    m_failure = ending.kind == Outcome::Kind::Success ? Outcome::Kind::Failed : ending.kind;
    m_failureCode = ending.code;
    if (ending.kind == Outcome::Kind::NotConnected) {
        m_state.interruption = ending;
        d.state().errorText = ending.text;
    } else if (d.state().errorText.isEmpty()) {
        d.state().errorText = it(T::NothingReturned);
    }
}

void TextTranslationJob::invalidRequest(qsizetype chunk)
{
    const QString defaultValue = " '"_L1 + number(DefaultMaxUri) + "', "_L1;
    d.state().errorText = it(T::RequestUriInvalid) + ": "_L1 + number(m_addressLengths.at(chunk)) + u'.';
    m_transport.reset();
    if (gone())
        return;
    d.showMessage(d.state().errorText + u'\n' + it(T::TheValue) + " ("_L1 + number(m_state.maxUri) + ") "_L1 + it(T::Of)
                          + " 'MaxURI' "_L1 + it(T::IsInvalid) + ". "_L1 + it(T::DefaultValueIs) + defaultValue
                          + it(T::ChangeValueAndTryAgain) + u'.',
                  MessageBoxStyle::IconCritical);
    if (gone())
        return;
    d.state().errorText += u' ' + it(T::DefaultValueIs) + defaultValue + it(T::ChangeValueAndTryAgain) + u'.';
}

void TextTranslationJob::reassemble()
{
    const Reassembly reassembled = Translation::reassemble(m_rows, std::exchange(m_translations, {}));
    if (reassembled.mismatched() && d.state().errorText.isEmpty())
        d.state().errorText = it(T::ErrorsDidOccur);
    m_result = reassembled.text;
    m_statusText = it(T::Total) + u' ' + number(m_rows.rowCount()) + u' ' + it(T::Rows) + ", "_L1
            + number(reassembled.translatedRows) + u' ' + it(T::Of) + u' ' + number(m_rows.sentRowCount()) + u' '
            + it(T::RowsSentWhereTranslated) + " ("_L1 + number(m_plan.words) + u' ' + it(T::Words) + ", "_L1
            + number(m_done) + u' ' + it(T::Characters).toLower() + ")."_L1;
}

void TextTranslationJob::finish()
{
    m_state.cancelRequested = false;
    const bool success = d.state().errorText.isEmpty();
    if (success)
        m_outcome = {};
    else if (!m_state.interruption.succeeded())
        m_outcome = Outcome::failure(m_state.interruption.kind, m_state.interruption.code, d.state().errorText);
    else
        m_outcome = Outcome::failure(m_failure, m_failureCode, d.state().errorText);
    m_state.interruption = {};
    const short percent = m_steps.final(success);
    // The status line follows the outcome when there is one (not when the job ended early).
    const auto withStatus = [this](const QString &text) {
        return m_statusText.isEmpty() ? text : text + u' ' + m_statusText;
    };
    const QString info = success ? withStatus(it(T::Done)) : d.state().errorText;
    const qint64 milliseconds = elapsed();
    d.raiseTranslationDone(percent, info, success, clamped(m_done), clamped(m_plan.words), clamped(m_bytesSent),
                           clamped(m_bytesReceived), charactersPerSecond(m_done, milliseconds),
                           clamped(milliseconds), m_fromName);
    if (gone())
        return;
    m_state.isTranslating = false;
    d.killTempFiles({});
    QCoreApplication::processEvents();
    if (gone())
        return;

    QString message = info;
    int icon = MessageBoxStyle::IconInformation;
    if (!success) {
        // A lost connection is told as it is, as a warning: the figures would say nothing.
        const bool connection = m_outcome.kind == Outcome::Kind::NotConnected;
        message = connection ? d.state().errorText : withStatus(d.state().errorText);
        icon = connection ? MessageBoxStyle::IconWarning : MessageBoxStyle::IconCritical;
    }
    m_state.cancelQuietly = false;
    m_state.cancelRequested = false;
    d.state().errorText.clear();
    // No download of the job, or of the host, outlives the job.
    m_transport.cancelAll();
    if (gone())
        return;
    QCoreApplication::processEvents();
    if (gone())
        return;
    d.showMessage(message, icon);
}

void TextTranslationJob::raiseProgress(short percent, const QString &info, qint64 characters, bool figures)
{
    // The first report of a job ("Wait... Preparing translation") carries no figures at all.
    if (!figures) {
        d.raiseWhileTranslating(percent, info, 0, 0, 0, 0, 0, 0, QString(), QString());
        return;
    }
    d.raiseWhileTranslating(percent, info, clamped(characters), clamped(m_plan.characters), clamped(m_bytesSent),
                                 clamped(m_bytesReceived), m_charactersPerSecond, clamped(m_clock.elapsed()),
                                 m_fromName, m_toName);
}

QString TextTranslationJob::processingLine(qsizetype request, qsizetype chunk) const
{
    return it(T::ProcessingDemand) + u' ' + number(request) + u' ' + it(T::Of) + u' '
            + number(m_plan.addresses.size()) + " (URI "_L1 + it(T::Length) + u'='
            + number(m_addressLengths.at(chunk)) + u')';
}

QString TextTranslationJob::readAnswer(const QString &answer, qsizetype chunk, bool *retry)
{
    *retry = false;
    if (m_pageMode)
        return scrapeTranslation(answer);
    return d.readAnswerField(answer, int(AnswerField::TranslatedText), m_to, m_from, address(chunk), retry);
}

QString TextTranslationJob::loadAnswer(const QString &file)
{
    m_bytesReceived += QFileInfo(file).size();
    return d.loadAnswerFile(file).value_or(QString());
}

} // namespace Parlon
