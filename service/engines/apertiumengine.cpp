// SPDX-License-Identifier: MIT
#include "apertiumengine.h"

#include "apertiumpipeline_p.h"
#include "apertiumstream.h"
#include "languagecodes.h"

#include <QDir>
#include <algorithm>
#include <QPointer>
#include <QProcess>

#include <memory>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

// Runs the units through the modes of a route one after the other; each unit travels on its own.
class ApertiumJob final : public TranslationJob
{
public:
    ApertiumJob(ApertiumEngine *engine, const QStringList &modes, const QStringList &units)
        : TranslationJob(engine)
        , m_engine(engine)
        , m_modes(modes)
    {
        m_parts.reserve(units.size());
        for (const QString &unit : units) {
            const UnitText part = UnitText::split(unit);
            m_parts.append(part);
            m_cores.append(part.core);
        }
        runStage();
    }

private:
    void runStage()
    {
        if (m_stage >= m_modes.size()) {
            QStringList results;
            results.reserve(m_parts.size());
            for (qsizetype i = 0; i < m_parts.size(); ++i)
                results.append(m_parts.at(i).joined(UnitText::withLineEdgesOf(m_parts.at(i).core, m_cores.at(i))));
            emitResult(NoError, QString(), results);
            return;
        }
        QString errorText;
        ApertiumPool *pool = m_engine->pool(m_modes.at(m_stage), &errorText);
        if (!pool) {
            emitResult(EngineFailedError, errorText, {});
            return;
        }
        m_outstanding = 0;
        for (const QString &core : std::as_const(m_cores)) {
            if (!core.isEmpty())
                ++m_outstanding;
        }
        if (m_outstanding == 0) {
            m_stage = m_modes.size();
            runStage();
            return;
        }
        const int stage = m_stage;
        QPointer<ApertiumJob> guard(this);
        for (qsizetype i = 0; i < m_cores.size(); ++i) {
            if (m_cores.at(i).isEmpty())
                continue;
            pool->translate(m_cores.at(i), [guard, stage, i](Error error, const QString &text) {
                if (guard)
                    guard->unitDone(stage, i, error, text);
            });
        }
    }

    void unitDone(int stage, qsizetype index, Error error, const QString &text)
    {
        if (hasResult() || stage != m_stage)
            return;
        if (error != NoError) {
            emitResult(error, text, {});
            return;
        }
        // A unit that the engine returns as nothing keeps its source text, so that a row never
        // disappears.
        if (!text.isEmpty())
            m_cores[index] = text;
        if (--m_outstanding == 0) {
            ++m_stage;
            runStage();
        }
    }

    ApertiumEngine *m_engine;
    QStringList m_modes;
    QList<UnitText> m_parts;
    QStringList m_cores;
    int m_stage = 0;
    int m_outstanding = 0;
};

class FailedJob final : public TranslationJob
{
public:
    FailedJob(Error error, const QString &text, QObject *parent)
        : TranslationJob(parent)
    {
        emitResult(error, text, {});
    }
};

} // namespace

ApertiumEngine::ApertiumEngine(const Options &options, QObject *parent)
    : TranslationEngine(parent)
    , m_options(options)
{
    QStringList modes;
    const QStringList files = QDir(options.modesDirectory).entryList({u"*.mode"_s}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        modes.append(file.chopped(5));
    m_graph = PairGraph(modes);

    m_idleTimer.setInterval(qBound(1000, options.idleStopMs / 4, 60000));
    connect(&m_idleTimer, &QTimer::timeout, this, [this] {
        for (ApertiumPool *pool : std::as_const(m_pools))
            pool->stopIdle(m_options.idleStopMs);
    });
    m_idleTimer.start();
}

ApertiumEngine::~ApertiumEngine() = default;

QString ApertiumEngine::name() const
{
    return u"apertium"_s;
}

bool ApertiumEngine::supports(const QString &fromCode, const QString &toCode) const
{
    return m_graph.route(fromCode, toCode).has_value();
}

QList<std::pair<QString, QString>> ApertiumEngine::supportedPairs() const
{
    if (m_pairsCache.isEmpty())
        m_pairsCache = m_graph.reachablePairs();
    return m_pairsCache;
}

TranslationJob *ApertiumEngine::translate(const QString &fromCode, const QString &toCode, const QStringList &units)
{
    const std::optional<QStringList> route = m_graph.route(fromCode, toCode);
    if (!route)
        return new FailedJob(TranslationJob::UnsupportedPairError,
                             u"no translation from %1 to %2"_s.arg(fromCode, toCode), this);
    return new ApertiumJob(this, *route, units);
}

bool ApertiumEngine::warm(const QString &fromCode, const QString &toCode)
{
    const std::optional<QStringList> route = m_graph.route(fromCode, toCode);
    if (!route)
        return false;
    // The pair is ready when every mode of its route is; a mode whose pipeline cannot be built
    // counts as ready, its failure is told now and again to each request.
    auto waiting = std::make_shared<int>(int(route->size()));
    const QPointer<ApertiumEngine> self(this);
    auto oneReady = [self, waiting, fromCode, toCode] {
        if (--*waiting == 0 && self)
            Q_EMIT self->warmed(fromCode, toCode);
    };
    for (const QString &mode : *route) {
        QString errorText;
        if (ApertiumPool *modePool = pool(mode, &errorText)) {
            modePool->warm(oneReady);
        } else {
            qWarning("translation pipeline %s: %s", qPrintable(mode), qPrintable(errorText));
            QMetaObject::invokeMethod(this, oneReady, Qt::QueuedConnection);
        }
    }
    return true;
}

QList<std::pair<QString, int>> ApertiumEngine::runningWorkers() const
{
    QList<std::pair<QString, int>> workers;
    for (auto it = m_pools.constBegin(); it != m_pools.constEnd(); ++it) {
        if (it.value()->pipelineCount() > 0)
            workers.append({it.key(), it.value()->pipelineCount()});
    }
    std::sort(workers.begin(), workers.end());
    return workers;
}

TranslationCounters ApertiumEngine::counters() const
{
    TranslationCounters total;
    for (const ApertiumPool *pool : m_pools) {
        const TranslationCounters &counted = pool->counters();
        total.translated += counted.translated;
        total.fromMemory += counted.fromMemory;
        total.shared += counted.shared;
    }
    return total;
}

ApertiumPool *ApertiumEngine::pool(const QString &mode, QString *errorText)
{
    if (ApertiumPool *existing = m_pools.value(mode))
        return existing;

    // The mode file is a shell pipeline; this tool rewrites it so that every stage flushes its
    // output at each NUL. The file comes from the installed data, never from a request.
    QProcess rewrite;
    rewrite.start(u"apertium-wblank-mode"_s, {u"-z"_s, QDir(m_options.modesDirectory).filePath(mode + u".mode"_s)});
    const bool ran = rewrite.waitForFinished(10000) && rewrite.exitStatus() == QProcess::NormalExit
        && rewrite.exitCode() == 0;
    const QString script = ApertiumStream::withoutWordBoundBlankStages(
            QString::fromUtf8(rewrite.readAllStandardOutput()).trimmed());
    if (!ran || script.isEmpty()) {
        if (errorText)
            *errorText = u"the translation data of %1 could not be prepared: %2"_s.arg(
                mode, rewrite.error() == QProcess::FailedToStart ? u"apertium-wblank-mode is missing"_s
                                                                 : QString::fromUtf8(rewrite.readAllStandardError()).trimmed());
        return nullptr;
    }
    auto *pool = new ApertiumPool(mode, script, m_options.pipelinesPerPair, m_options.stallTimeoutMs,
                                   m_options.memoryChars, this);
    m_pools.insert(mode, pool);
    return pool;
}

} // namespace ParlonService
