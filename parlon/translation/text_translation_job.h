// SPDX-License-Identifier: MIT
#pragma once

#include "request_transport.h"
#include "translation_progress.h"
#include "translation_requests.h"
#include "translation_host.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace Parlon {

// One translation job of a component (Private_Translate): consent, detection of the source
// language when none is given, row selection and requests, sending through either transport,
// collecting the answers in any order, reassembly, and the end with its events and message.
// The job lives for one call. Its waits let pending events run, so host code runs inside it;
// when the host destroys the component meanwhile, the job notices and returns at once without
// touching it again.
class TextTranslationJob
{
public:
    TextTranslationJob(TranslationHost &host, RequestTransport &transport, const QString &text, const QString &toCode,
                   const QString &fromCode, bool clearCache, const QString &caption);

    QString run();
    // How the job ended; an early exit (busy, consent refused, no text, no working folder)
    // counts as a failure, with the error text it left for the caller.
    const Outcome &outcome() const { return m_outcome; }

private:
    // What follows a phase of the job: its end at once, or putting the answers together.
    enum class Next { End, Reassemble };

    bool askConsent();
    void translate();
    Next send();
    // Queues the next request of an asynchronous job: nothing, or how the job goes on when it
    // must stop (the component went away, or a request failed already).
    std::optional<Next> queueNext(bool sending);
    // The address of a chunk's request.
    QString address(qsizetype chunk) const;
    bool sendSynchronously(qsizetype chunk);
    Next collect();
    // The answer of a complete request read and kept: nothing when it was taken, or sent
    // again (sentAgain) because the user asked to retry; otherwise how the job goes on.
    std::optional<Next> takeAnswer(qsizetype chunk, bool &sentAgain);
    // The text of a complete request's answer; an empty answer file is asked for again.
    std::optional<Next> fetchAnswer(qsizetype chunk, QString &answer);
    // The job's error for a request that ended without an answer.
    void requestFailed(const Outcome &ending);
    void invalidRequest(qsizetype chunk);
    void reassemble();
    void finish();

    // A progress step of the sending phase.
    void sendingStep(qsizetype chunk);
    void raiseProgress(short percent, const QString &info, qint64 characters, bool figures);
    QString processingLine(qsizetype request, qsizetype chunk) const;
    // The translated text of one answer; retry is set when the user asked to send it again.
    QString readAnswer(const QString &answer, qsizetype chunk, bool *retry);
    // The text of an answer file (empty when unreadable), its size added to the bytes received.
    QString loadAnswer(const QString &file);
    // Lets pending events run; true when a cancel request ends the job now.
    bool cancelled();
    qint64 elapsed() const;
    QString it(int n) const;
    bool gone() const { return !m_component; }

    TranslationHost &d;
    TranslationState &m_state;
    QPointer<QObject> m_component;
    RequestTransport &m_transport;

    QString m_text;
    QString m_to;
    QString m_from;
    bool m_clearCache = false;
    QString m_caption;
    bool m_asynchronous = true;
    bool m_pageMode = false;

    QElapsedTimer m_clock;
    QString m_toName;
    QString m_fromName;
    Translation::RowSelection m_rows;
    Translation::RequestPlan m_plan;
    // The addresses' lengths: each address is dropped once its answer is taken.
    QList<qsizetype> m_addressLengths;
    QList<int> m_records;
    qsizetype m_queued = 0; // requests handed to the transport, in chunk order
    QList<bool> m_taken;
    QList<Translation::HeldText> m_translations; // until reassembly, as compact as each allows
    qint64 m_done = 0; // characters of the chunks whose answers were taken
    qint64 m_bytesSent = 0;
    qint64 m_bytesReceived = 0;
    int m_charactersPerSecond = 0;
    Translation::ProgressSteps m_steps;
    QString m_statusText;
    QString m_result;
    // The kind of failure the job itself saw; the component's interruption overrides it.
    Outcome::Kind m_failure = Outcome::Kind::Failed;
    int m_failureCode = 0;
    Outcome m_outcome = Outcome::failure(Outcome::Kind::Failed, 0, {});
};

} // namespace Parlon
