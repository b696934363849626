// SPDX-License-Identifier: MIT
#include "apertiumpipeline_p.h"

#include "apertiumstream.h"

#include <QPointer>
#include <QProcess>
#include <QStandardPaths>

#include <iterator>
#include <utility>

#include <signal.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {
constexpr qsizetype KeptErrorOutput = 2048;
constexpr int StartUpAllowance = 3; // times the stall limit, until a pipeline's first answer
}

ApertiumPipeline::ApertiumPipeline(const QString &script, int stallTimeoutMs, QObject *parent)
    : QObject(parent)
    , m_process(new QProcess(this))
    , m_stallTimeoutMs(stallTimeoutMs)
{
    m_lastUse.start();
    m_lastProgress.start();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(u"LC_ALL"_s, u"C.UTF-8"_s); // the pipeline's tools read and write UTF-8
    m_process->setProcessEnvironment(environment);
    // A group of its own, so that the whole chain can be stopped at once.
    m_process->setChildProcessModifier([] { ::setpgid(0, 0); });

    connect(m_process, &QProcess::readyReadStandardOutput, this, &ApertiumPipeline::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, [this] {
        m_errorOutput += m_process->readAllStandardError();
        if (m_errorOutput.size() > KeptErrorOutput)
            m_errorOutput = m_errorOutput.right(KeptErrorOutput);
    });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            fail(TranslationJob::EngineFailedError, u"the translation pipeline could not be started"_s);
    });
    connect(m_process, &QProcess::finished, this, [this] {
        fail(TranslationJob::EngineFailedError, u"the translation pipeline stopped"_s);
    });

    m_watchdog.setInterval(qBound(50, stallTimeoutMs / 4, 1000));
    connect(&m_watchdog, &QTimer::timeout, this, &ApertiumPipeline::checkProgress);

    // The pipeline's $1 chooses generation without marks: unknown words pass through unmarked.
    const QString shell = QStandardPaths::findExecutable(u"bash"_s);
    m_process->start(shell.isEmpty() ? u"/bin/bash"_s : shell, {u"-c"_s, script, u"parlon-pipeline"_s, u"-n"_s, QString()});
}

ApertiumPipeline::~ApertiumPipeline()
{
    m_process->disconnect(this);
    killGroup();
}

void ApertiumPipeline::submit(quint64 id, const QByteArray &encodedUnit)
{
    if (m_failed) {
        // Report as if the pipeline had failed with the unit on board; the pool retries it.
        QMetaObject::invokeMethod(this, [this, id] {
            Q_EMIT failed({id}, TranslationJob::EngineFailedError, u"the translation pipeline stopped"_s);
        }, Qt::QueuedConnection);
        return;
    }
    if (m_pending.empty()) {
        m_lastProgress.restart();
        m_watchdog.start();
    }
    m_pending.push_back({id, encodedUnit.size()});
    m_pendingBytes += encodedUnit.size();
    m_process->write(encodedUnit);
    m_process->write("\0", 1);
}

void ApertiumPipeline::readOutput()
{
    m_output += m_process->readAllStandardOutput();
    m_lastProgress.restart();
    QPointer<ApertiumPipeline> guard(this);
    while (guard && !m_failed) {
        const qsizetype end = m_output.indexOf('\0');
        if (end < 0)
            return;
        const QByteArray record = m_output.left(end);
        m_output.remove(0, end + 1);
        if (record.isEmpty())
            continue; // stages write a bare NUL when their input ends
        const std::optional<ApertiumStream::DecodedUnit> unit = ApertiumStream::decodeUnit(record);
        if (!unit || m_pending.empty() || unit->id != m_pending.front().id) {
            fail(TranslationJob::EngineFailedError, u"the translation pipeline answered out of order"_s);
            return;
        }
        m_answered = true;
        m_pendingBytes -= m_pending.front().bytes;
        m_pending.pop_front();
        if (m_pending.empty()) {
            m_watchdog.stop();
            m_lastUse.restart();
        }
        Q_EMIT unitTranslated(unit->id, unit->text);
    }
}

void ApertiumPipeline::checkProgress()
{
    if (m_pending.empty()) {
        m_watchdog.stop();
        return;
    }
    // A fresh pipeline reads its data before its first answer, which takes several times longer
    // than any later answer on a busy machine.
    const qint64 limit = m_answered ? m_stallTimeoutMs : qint64(m_stallTimeoutMs) * StartUpAllowance;
    if (m_lastProgress.elapsed() > limit)
        fail(TranslationJob::TimedOutError, u"the translation pipeline gave no answer for %1 ms"_s.arg(limit));
}

void ApertiumPipeline::fail(TranslationJob::Error error, const QString &errorText)
{
    if (m_failed)
        return;
    m_failed = true;
    m_watchdog.stop();
    m_process->disconnect(this);
    killGroup();
    QList<quint64> ids;
    for (const Pending &pending : m_pending)
        ids.append(pending.id);
    m_pending.clear();
    m_pendingBytes = 0;
    QString text = errorText;
    const QString complaint = QString::fromUtf8(m_errorOutput).trimmed();
    if (!complaint.isEmpty())
        text += u": "_s + complaint.section(u'\n', -1);
    Q_EMIT failed(ids, error, text);
}

void ApertiumPipeline::killGroup()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    const qint64 pid = m_process->processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
    m_process->kill();
    m_process->waitForFinished(2000);
}

ApertiumPool::ApertiumPool(const QString &mode, const QString &script, int maxPipelines, int stallTimeoutMs,
                           qint64 memoryChars, QObject *parent)
    : QObject(parent)
    , m_mode(mode)
    , m_script(script)
    , m_maxPipelines(qMax(1, maxPipelines))
    , m_stallTimeoutMs(stallTimeoutMs)
    , m_memoryLimit(qMax<qint64>(0, memoryChars))
{
}

void ApertiumPool::translate(const QString &text, Done done)
{
    if (m_memoryLimit > 0) {
        const auto known = m_memory.constFind(text);
        if (known != m_memory.cend()) {
            ++m_counters.fromMemory;
            // Answered from the event loop, like every other answer.
            QMetaObject::invokeMethod(this, [done = std::move(done), translation = known.value()] {
                done(TranslationJob::NoError, translation);
            }, Qt::QueuedConnection);
            return;
        }
        if (const quint64 sent = m_onTheirWay.value(text)) {
            ++m_counters.shared;
            m_units[sent].alsoWaiting.append(std::move(done));
            return;
        }
    }
    ++m_counters.translated;
    const quint64 id = m_nextId++;
    m_units.insert(id, Unit{ApertiumStream::encodeUnit(id, text), std::move(done), 0, text, {}});
    if (m_memoryLimit > 0)
        m_onTheirWay.insert(text, id);
    dispatch(id);
}

void ApertiumPool::unitEnded(quint64 id, TranslationJob::Error error, const QString &translation)
{
    Unit unit = m_units.take(id);
    if (!unit.text.isEmpty()) {
        if (m_onTheirWay.value(unit.text) == id)
            m_onTheirWay.remove(unit.text);
        if (error == TranslationJob::NoError)
            remember(unit.text, translation);
    }
    if (unit.done)
        unit.done(error, translation);
    for (const Done &waiting : std::as_const(unit.alsoWaiting))
        waiting(error, translation);
}

void ApertiumPool::remember(const QString &text, const QString &translation)
{
    const qint64 size = text.size() + translation.size();
    if (m_memoryLimit <= 0 || size > m_memoryLimit || m_memory.contains(text))
        return;
    m_memory.insert(text, translation);
    m_memoryOrder.push_back(text);
    m_memoryChars += size;
    while (m_memoryChars > m_memoryLimit && !m_memoryOrder.empty()) {
        const QString oldest = m_memoryOrder.front();
        m_memoryOrder.pop_front();
        m_memoryChars -= oldest.size() + m_memory.take(oldest).size();
    }
}

void ApertiumPool::dispatch(quint64 id)
{
    Unit &unit = m_units[id];
    ++unit.attempts;
    choosePipeline()->submit(id, unit.encoded);
}

ApertiumPipeline *ApertiumPool::choosePipeline()
{
    ApertiumPipeline *best = nullptr;
    for (ApertiumPipeline *pipeline : std::as_const(m_pipelines)) {
        if (!best || pipeline->pendingBytes() < best->pendingBytes())
            best = pipeline;
    }
    // Another pipeline is started only when every running one already has work on board, and
    // not while the pool warms: its pipelines are on their way, and a cold one started beside
    // them would only slow them down.
    if (best && (best->pendingCount() == 0 || m_pipelines.size() >= m_maxPipelines || m_warming))
        return best;

    return startPipeline();
}

namespace {
// A pipeline's stages read their data as words first need it, so one sentence leaves the next
// ones slow: a few ordinary sentences touch most of what a first request needs.
const QString WarmSentences[] = {
    u"Hello, this is a short sentence."_s,
    u"The weather is nice today and we are going to the beach."_s,
    u"My brother reads a book every week; he bought a new car last month."_s,
    u"Where is the train station? Please close the door when you leave."_s,
    u"I would like two cups of coffee, and the children were playing in the old garden."_s,
};
constexpr int WarmSentenceCount = int(std::size(WarmSentences));
} // namespace

void ApertiumPool::warm(std::function<void()> ready)
{
    if (!m_warming && m_pipelines.size() >= m_maxPipelines) {
        QMetaObject::invokeMethod(this, std::move(ready), Qt::QueuedConnection);
        return;
    }
    m_warmReady.append(std::move(ready));
    if (m_warming)
        return;
    m_warming = true;
    m_warmStarts = 0;
    m_warmChains = 0;
    warmNextPipeline();
}

void ApertiumPool::warmNextPipeline()
{
    if (m_pipelines.size() >= m_maxPipelines || m_warmStarts >= m_maxPipelines)
        return;
    ++m_warmStarts;
    ++m_warmChains;
    sendWarmSentence(startPipeline(), 0);
}

void ApertiumPool::sendWarmSentence(ApertiumPipeline *pipeline, int sentence)
{
    const quint64 id = m_nextId++;
    const QByteArray encoded = ApertiumStream::encodeUnit(id, WarmSentences[sentence]);
    const QPointer<ApertiumPipeline> target(pipeline);
    // A warm unit is nobody's: it is never given to another pipeline, and its failure only ends
    // the warming of its pipeline.
    Done done = [this, target, sentence](TranslationJob::Error error, const QString &) {
        if (sentence == 0)
            warmNextPipeline(); // this one is up: the next one may read its data now
        const bool idle = target && !target->hasFailed() && target->pendingCount() == 0;
        if (error == TranslationJob::NoError && idle && sentence + 1 < WarmSentenceCount)
            sendWarmSentence(target, sentence + 1);
        else
            warmChainEnded();
    };
    m_units.insert(id, Unit{encoded, std::move(done), 2, QString(), {}});
    pipeline->submit(id, encoded);
}

void ApertiumPool::warmChainEnded()
{
    if (--m_warmChains > 0)
        return;
    m_warming = false;
    const QList<std::function<void()>> ready = std::exchange(m_warmReady, {});
    for (const std::function<void()> &call : ready)
        call();
}

ApertiumPipeline *ApertiumPool::startPipeline()
{
    auto *pipeline = new ApertiumPipeline(m_script, m_stallTimeoutMs, this);
    connect(pipeline, &ApertiumPipeline::unitTranslated, this, [this](quint64 id, const QString &text) {
        if (m_units.contains(id))
            unitEnded(id, TranslationJob::NoError, text);
    });
    connect(pipeline, &ApertiumPipeline::failed, this,
            [this, pipeline](const QList<quint64> &ids, TranslationJob::Error error, const QString &errorText) {
                onFailed(pipeline, ids, error, errorText);
            });
    m_pipelines.append(pipeline);
    return pipeline;
}

void ApertiumPool::onFailed(ApertiumPipeline *pipeline, const QList<quint64> &ids, TranslationJob::Error error,
                            const QString &errorText)
{
    if (m_pipelines.removeOne(pipeline))
        pipeline->deleteLater();
    qWarning("translation pipeline %s: %s", qPrintable(m_mode), qPrintable(errorText));
    for (const quint64 id : ids) {
        if (!m_units.contains(id))
            continue;
        if (m_units.value(id).attempts < 2) {
            dispatch(id); // once more, on a fresh pipeline
            continue;
        }
        unitEnded(id, error, errorText);
    }
}

void ApertiumPool::stopIdle(qint64 idleMs)
{
    for (qsizetype i = m_pipelines.size() - 1; i >= 0; --i) {
        ApertiumPipeline *pipeline = m_pipelines.at(i);
        if (pipeline->pendingCount() == 0 && pipeline->idleMs() >= idleMs) {
            m_pipelines.removeAt(i);
            delete pipeline;
        }
    }
}

} // namespace ParlonService
