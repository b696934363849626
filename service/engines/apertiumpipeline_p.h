// SPDX-License-Identifier: MIT
#pragma once

#include "translationengine.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTimer>

#include <deque>
#include <functional>

class QProcess;

namespace ParlonService {

// One running translation pipeline (a chain of processes in a process group of its own) in
// null-flush mode: units go in one after the other, each ended by a NUL, and come back in the
// same order, each ended by a NUL. Several units may be on their way at once.
//
// A pipeline that exits, answers out of order, or makes no progress for the stall time while
// units are waiting (three times as long before its first answer, while it reads its data) is
// killed and reports every waiting unit through failed(); it is of no use afterwards.
class ApertiumPipeline : public QObject
{
    Q_OBJECT
public:
    ApertiumPipeline(const QString &script, int stallTimeoutMs, QObject *parent = nullptr);
    ~ApertiumPipeline() override;

    void submit(quint64 id, const QByteArray &encodedUnit);
    int pendingCount() const { return int(m_pending.size()); }
    qint64 pendingBytes() const { return m_pendingBytes; }
    bool hasFailed() const { return m_failed; }
    qint64 idleMs() const { return m_pending.empty() ? m_lastUse.elapsed() : 0; }

Q_SIGNALS:
    void unitTranslated(quint64 id, const QString &text);
    void failed(const QList<quint64> &pendingIds, ParlonService::TranslationJob::Error error, const QString &errorText);

private:
    void readOutput();
    void checkProgress();
    void fail(TranslationJob::Error error, const QString &errorText);
    void killGroup();

    QProcess *m_process;
    QTimer m_watchdog;
    QElapsedTimer m_lastProgress;
    QElapsedTimer m_lastUse;
    int m_stallTimeoutMs;
    struct Pending
    {
        quint64 id;
        qint64 bytes;
    };
    std::deque<Pending> m_pending;
    qint64 m_pendingBytes = 0;
    QByteArray m_output;
    QByteArray m_errorOutput; // the pipeline's last complaints, for the failure text
    bool m_failed = false;
    bool m_answered = false; // has given at least one answer
};

// The pipelines of one language pair: up to a maximum started on demand, units spread over them
// by the work they already have, and units of a failed pipeline given once more to a fresh one.
//
// The pool remembers its recent translations (up to memoryChars characters of texts and
// translations): a unit it has translated before is answered from memory, and a unit that is on
// its way already is not sent a second time but waits for the first one's answer. Texts repeat
// rows (licence texts, manual pages, subtitles, interface texts translated again), and every
// repeated row is work that the pipelines are spared.
class ApertiumPool : public QObject
{
    Q_OBJECT
public:
    using Done = std::function<void(TranslationJob::Error error, const QString &text)>;

    ApertiumPool(const QString &mode, const QString &script, int maxPipelines, int stallTimeoutMs,
                 qint64 memoryChars, QObject *parent = nullptr);

    // Translates one unit (text without leading or trailing whitespace); done is called once,
    // with the translation or an error.
    void translate(const QString &text, Done done);

    // Starts every pipeline this pool may run, one after the other, and runs a few sentences
    // through each, so that the first real unit finds the programs running and their data
    // read; ready is called once that is done (at once, from the event loop, when it was done
    // before). A pipeline's next pipeline starts when it has given its first answer, so that
    // a request made meanwhile gets the first pipeline as soon as possible; sentences go one at
    // a time and stop as soon as real work comes, so that a request never queues behind them.
    // While the pool warms, units wait for its pipelines instead of starting cold ones.
    void warm(std::function<void()> ready);
    bool isWarming() const { return m_warming; }

    // Stops pipelines that have had nothing to do for this long.
    void stopIdle(qint64 idleMs);

    int pipelineCount() const { return int(m_pipelines.size()); }
    // The units given to translate(); the warm start's sentences are not counted.
    const TranslationCounters &counters() const { return m_counters; }

private:
    struct Unit
    {
        QByteArray encoded;
        Done done;
        int attempts = 0;
        QString text;              // empty for the warm start's sentences, which are nobody's
        QList<Done> alsoWaiting;   // the same text asked for again while this unit was on its way
    };
    void unitEnded(quint64 id, TranslationJob::Error error, const QString &text);
    void remember(const QString &text, const QString &translation);
    void dispatch(quint64 id);
    void warmNextPipeline();
    void sendWarmSentence(ApertiumPipeline *pipeline, int sentence);
    void warmChainEnded();
    ApertiumPipeline *choosePipeline();
    ApertiumPipeline *startPipeline();
    void onFailed(ApertiumPipeline *pipeline, const QList<quint64> &ids, TranslationJob::Error error,
                  const QString &errorText);

    QString m_mode;
    QString m_script;
    int m_maxPipelines;
    int m_stallTimeoutMs;
    QList<ApertiumPipeline *> m_pipelines;
    QHash<quint64, Unit> m_units;
    quint64 m_nextId = 1;
    qint64 m_memoryLimit;
    qint64 m_memoryChars = 0;
    QHash<QString, QString> m_memory;
    std::deque<QString> m_memoryOrder; // oldest first, forgotten first
    QHash<QString, quint64> m_onTheirWay; // text of a unit sent and not yet answered, and its unit
    bool m_warming = false;
    int m_warmStarts = 0;  // pipelines started by this warm start
    int m_warmChains = 0;  // pipelines still running their warm sentences
    QList<std::function<void()>> m_warmReady;
    TranslationCounters m_counters;
};

} // namespace ParlonService
