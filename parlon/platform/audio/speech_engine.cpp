// SPDX-License-Identifier: MIT
#include "speech_engine.h"

#include <QCoreApplication>
#include <QMutex>
#include <QWaitCondition>
#include <QPointer>
#include <QSet>
#include <QThread>

#include <espeak-ng/speak_lib.h>

using namespace Qt::StringLiterals;

namespace Parlon {

namespace {

// The synthesiser hands its samples over in pieces of this length: short, so that the first
// sound reaches the output soon after a text is given.
constexpr int PieceMs = 200;

struct SynthesisContext
{
    SpeechWorker *worker = nullptr;
    quint64 id = 0;
    std::shared_ptr<std::atomic_bool> cancelled;
    int sampleRate = 0;
    QList<SpeechMark> marks;
};

int onSynthesised(short *wav, int count, espeak_EVENT *events);

} // namespace

// Lives on the engine's thread and owns the synthesiser.
class SpeechWorker : public QObject
{
    Q_OBJECT

public:
    ~SpeechWorker() override
    {
        if (m_sampleRate > 0)
            espeak_Terminate();
    }

    int initialise()
    {
        m_sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, PieceMs, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (m_sampleRate <= 0) {
            m_sampleRate = 0;
            return 0;
        }
        espeak_SetSynthCallback(onSynthesised);
        return m_sampleRate;
    }

    void listVoiceLanguages(QStringList *languages)
    {
        if (m_sampleRate <= 0)
            return;
        // Each voice lists its languages as (priority byte, name, NUL)..., ended by a zero byte.
        QSet<QString> seen;
        for (const espeak_VOICE **voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
            for (const char *entry = (*voice)->languages; entry && *entry;) {
                ++entry; // priority
                const QString name = QString::fromLatin1(entry).toLower();
                if (!seen.contains(name)) {
                    seen.insert(name);
                    languages->append(name);
                }
                entry += qstrlen(entry) + 1;
            }
        }
    }

    void synthesize(quint64 id, const SpeechRequest &request, const std::shared_ptr<std::atomic_bool> &cancelled)
    {
        if (cancelled->load())
            return; // stopped while waiting for its turn
        if (m_sampleRate <= 0) {
            Q_EMIT done(id, SpeechSynthesis::EngineUnavailableError, u"the speech synthesiser is not available"_s);
            return;
        }
        selectVoice(request.voice);
        // Every text starts from the voice's own settings.
        espeak_SetParameter(espeakPUNCTUATION, request.speakPunctuation ? espeakPUNCT_ALL : espeakPUNCT_NONE, 0);

        SynthesisContext context;
        context.worker = this;
        context.id = id;
        context.cancelled = cancelled;
        context.sampleRate = m_sampleRate;
        const QByteArray utf8 = request.text.toUtf8();
        unsigned int flags = espeakCHARS_UTF8;
        if (request.markup)
            flags |= espeakSSML;
        const espeak_ERROR result = espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, flags,
                                                 nullptr, &context);
        if (cancelled->load())
            return;
        flushMarks(context);
        if (result != EE_OK)
            Q_EMIT done(id, SpeechSynthesis::SynthesisFailedError, u"the synthesiser refused the text (%1)"_s.arg(result));
        else
            Q_EMIT done(id, SpeechSynthesis::NoError, QString());
    }

    // Called by the synthesiser, on this thread, inside espeak_Synth.
    int deliver(SynthesisContext &context, const short *wav, int count, const espeak_EVENT *events)
    {
        if (context.cancelled->load())
            return 1; // abort the synthesis
        for (const espeak_EVENT *event = events; event && event->type != espeakEVENT_LIST_TERMINATED; ++event) {
            if (event->type == espeakEVENT_WORD && event->text_position > 0) {
                context.marks.append({qint64(event->audio_position) * context.sampleRate / 1000,
                                      event->text_position - 1, event->length});
            }
        }
        if (wav && count > 0) {
            Q_EMIT samples(context.id,
                           QByteArray(reinterpret_cast<const char *>(wav), qsizetype(count) * qsizetype(sizeof(short))),
                           context.marks);
            context.marks.clear();
        }
        return 0;
    }

    void flushMarks(SynthesisContext &context)
    {
        if (!context.marks.isEmpty())
            Q_EMIT samples(context.id, QByteArray(), context.marks);
        context.marks.clear();
    }

Q_SIGNALS:
    void samples(quint64 id, const QByteArray &pcm, const QList<Parlon::SpeechMark> &marks);
    void done(quint64 id, int error, const QString &errorText);

private:
    void selectVoice(const QString &voice)
    {
        const QString wanted = voice.isEmpty() ? u"en"_s : voice;
        if (wanted == m_voice)
            return;
        const QByteArray name = wanted.toLatin1();
        espeak_VOICE selector = {};
        selector.languages = name.constData();
        if (espeak_SetVoiceByProperties(&selector) == EE_OK) {
            m_voice = wanted;
            return;
        }
        selector.languages = "en";
        espeak_SetVoiceByProperties(&selector);
        m_voice = u"en"_s;
    }

    int m_sampleRate = 0;
    QString m_voice;
};

namespace {

int onSynthesised(short *wav, int count, espeak_EVENT *events)
{
    auto *context = events ? static_cast<SynthesisContext *>(events->user_data) : nullptr;
    if (!context)
        return 0;
    return context->worker->deliver(*context, wav, count, events);
}

// Stops the engine's thread before the application object goes, so that no thread outlives it.
QPointer<SpeechEngine> g_runningEngine;
void stopRunningEngine()
{
    if (g_runningEngine)
        g_runningEngine->shutdown();
}

} // namespace

SpeechSynthesis::SpeechSynthesis(SpeechEngine *engine, quint64 id)
    : QObject(engine)
    , m_engine(engine)
    , m_id(id)
{
}

void SpeechSynthesis::cancel()
{
    m_engine->cancel(m_id);
}

SpeechEngine::SpeechEngine()
    : m_thread(new QThread(this))
    , m_worker(new SpeechWorker)
{
    qRegisterMetaType<Parlon::SpeechMark>();
    qRegisterMetaType<QList<Parlon::SpeechMark>>();
    m_thread->setObjectName(u"speech synthesis"_s);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SpeechWorker::samples, this, &SpeechEngine::onSamples, Qt::QueuedConnection);
    connect(m_worker, &SpeechWorker::done, this, &SpeechEngine::onDone, Qt::QueuedConnection);
    if (!g_runningEngine) {
        g_runningEngine = this;
        qAddPostRoutine(stopRunningEngine);
    }
}

SpeechEngine::~SpeechEngine()
{
    shutdown();
}

void SpeechEngine::start()
{
    if (m_startRequested || m_stopped)
        return;
    m_startRequested = true;
    m_thread->start();
    // The synthesiser first, then every voice's description, which takes longer and is needed
    // only when a voice is chosen. Texts given meanwhile queue behind it on the same thread.
    QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker, start = m_start, list = m_voiceList] {
                const int rate = worker->initialise();
                start->set(rate);
                QStringList languages;
                worker->listVoiceLanguages(&languages);
                list->set(languages);
            },
            Qt::QueuedConnection);
}

void SpeechEngine::shutdown()
{
    if (m_stopped)
        return;
    for (const auto &flag : std::as_const(m_cancelFlags))
        flag->store(true);
    m_thread->quit();
    m_thread->wait();
    m_stopped = true;
    if (!m_startRequested)
        delete m_worker; // its thread never ran, so nothing deletes it when the thread ends
    // Stopped before the start or the voices were done: nobody may wait for them any more.
    m_start->set(0);
    m_voiceList->set({});
}

bool SpeechEngine::isAvailable() const
{
    return sampleRate() > 0;
}

bool SpeechEngine::isKnownUnavailable() const
{
    return m_stopped || (m_start->isSet() && m_start->get(0, 0) <= 0);
}

int SpeechEngine::sampleRate() const
{
    if (m_stopped)
        return 0;
    const_cast<SpeechEngine *>(this)->start();
    const int rate = m_start->get(StartLimitMs, 0);
    if (rate <= 0)
        m_voiceList->set({}); // a start that failed or never came reads no voices
    return rate;
}

QStringList SpeechEngine::voiceLanguages() const
{
    if (sampleRate() <= 0)
        return {};
    return m_voiceList->get(StartLimitMs, {});
}

QString SpeechEngine::voiceFor(const QString &languageCode) const
{
    QString code = languageCode.toLower();
    // Catalogue codes that the synthesiser knows by other names.
    static const QHash<QString, QString> aliases = {
            {u"zh-cn"_s, u"cmn"_s}, {u"zh"_s, u"cmn"_s}, {u"zh-tw"_s, u"cmn"_s}, {u"iw"_s, u"he"_s},
            {u"jw"_s, u"jv"_s},     {u"tl"_s, u"fil"_s}, {u"no"_s, u"nb"_s},     {u"pt"_s, u"pt-br"_s},
    };
    const QStringList candidates = {aliases.value(code), code, code.section(u'-', 0, 0)};
    const QStringList languages = voiceLanguages();
    for (const QString &candidate : candidates) {
        if (!candidate.isEmpty() && languages.contains(candidate))
            return candidate;
    }
    return QString();
}

SpeechSynthesis *SpeechEngine::synthesize(const SpeechRequest &request)
{
    start();
    const quint64 id = m_nextId++;
    auto *job = new SpeechSynthesis(this, id);
    if (!m_thread->isRunning()) {
        job->m_error = SpeechSynthesis::EngineUnavailableError;
        job->m_errorText = u"the speech synthesiser is not available"_s;
        QMetaObject::invokeMethod(
                job, [job] { Q_EMIT job->finished(job); job->deleteLater(); }, Qt::QueuedConnection);
        return job;
    }
    auto cancelled = std::make_shared<std::atomic_bool>(false);
    m_jobs.insert(id, job);
    m_cancelFlags.insert(id, cancelled);
    QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, id, request, cancelled] { worker->synthesize(id, request, cancelled); },
            Qt::QueuedConnection);
    return job;
}

void SpeechEngine::cancel(quint64 id)
{
    if (const auto flag = m_cancelFlags.take(id))
        flag->store(true);
    if (SpeechSynthesis *job = m_jobs.take(id))
        job->deleteLater();
}

void SpeechEngine::onSamples(quint64 id, const QByteArray &pcm, const QList<SpeechMark> &marks)
{
    if (SpeechSynthesis *job = m_jobs.value(id))
        Q_EMIT job->samplesReady(pcm, marks);
}

void SpeechEngine::onDone(quint64 id, int error, const QString &errorText)
{
    m_cancelFlags.remove(id);
    SpeechSynthesis *job = m_jobs.take(id);
    if (!job)
        return;
    job->m_error = static_cast<SpeechSynthesis::Error>(error);
    job->m_errorText = errorText;
    Q_EMIT job->finished(job);
    job->deleteLater();
}

} // namespace Parlon

#include "speech_engine.moc"
