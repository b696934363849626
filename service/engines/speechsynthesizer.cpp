// SPDX-License-Identifier: MIT
#include "speechsynthesizer.h"

#include <QSet>
#include <QThread>
#include <QTimer>

#include <espeak-ng/speak_lib.h>
#include <lame/lame.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace ParlonService {

namespace {

constexpr int BitrateKbps = 32;
constexpr qsizetype MaxTextLength = 20000;

int collectSamples(short *wav, int count, espeak_EVENT *events)
{
    if (wav && count > 0 && events && events->user_data) {
        auto *samples = static_cast<std::vector<short> *>(events->user_data);
        samples->insert(samples->end(), wav, wav + count);
    }
    return 0; // go on
}

} // namespace

// Lives on the synthesis thread.
class SpeechWorker : public QObject
{
    Q_OBJECT
public:
    void synthesize(quint64 id, const QString &voice, const QString &text)
    {
        QString errorText;
        QByteArray mp3;
        const int error = run(voice, text, &errorText, &mp3);
        Q_EMIT done(id, error, errorText, mp3);
    }

    ~SpeechWorker() override
    {
        if (m_sampleRate > 0)
            espeak_Terminate();
    }

Q_SIGNALS:
    void done(quint64 id, int error, const QString &errorText, const QByteArray &mp3);

private:
    bool initialise(QString *errorText)
    {
        if (m_sampleRate > 0)
            return true;
        m_sampleRate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (m_sampleRate <= 0) {
            *errorText = u"the speech synthesiser could not be started"_s;
            return false;
        }
        espeak_SetSynthCallback(collectSamples);
        // Each voice lists its languages as (priority byte, name, NUL)..., ended by a zero byte.
        for (const espeak_VOICE **voice = espeak_ListVoices(nullptr); voice && *voice; ++voice) {
            const char *languages = (*voice)->languages;
            while (languages && *languages) {
                ++languages; // priority
                const QString name = QString::fromLatin1(languages).toLower();
                m_languages.insert(name);
                languages += qstrlen(languages) + 1;
            }
        }
        return true;
    }

    QString matchingLanguage(const QString &voice) const
    {
        const QString wanted = voice.toLower();
        if (m_languages.contains(wanted))
            return wanted;
        const QString base = wanted.section(u'-', 0, 0);
        if (m_languages.contains(base))
            return base;
        return QString();
    }

    int run(const QString &voice, const QString &text, QString *errorText, QByteArray *mp3)
    {
        if (!initialise(errorText))
            return SpeechJob::SynthesisFailedError;
        const QString language = matchingLanguage(voice);
        if (language.isEmpty()) {
            *errorText = u"no voice for the language \"%1\""_s.arg(voice);
            return SpeechJob::UnsupportedLanguageError;
        }
        const QByteArray languageName = language.toLatin1();
        espeak_VOICE selector = {};
        selector.languages = languageName.constData();
        if (espeak_SetVoiceByProperties(&selector) != EE_OK) {
            *errorText = u"the voice for \"%1\" could not be loaded"_s.arg(language);
            return SpeechJob::UnsupportedLanguageError;
        }

        std::vector<short> samples;
        const QByteArray utf8 = text.left(MaxTextLength).toUtf8();
        if (espeak_Synth(utf8.constData(), size_t(utf8.size()) + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr,
                         &samples)
            != EE_OK) {
            *errorText = u"speech synthesis failed"_s;
            return SpeechJob::SynthesisFailedError;
        }
        if (samples.size() < size_t(m_sampleRate / 10))
            samples.resize(size_t(m_sampleRate / 10), 0); // a text without sounds gives a short silence
        return encode(samples, errorText, mp3);
    }

    int encode(std::vector<short> &samples, QString *errorText, QByteArray *mp3) const
    {
        lame_global_flags *lame = lame_init();
        if (!lame) {
            *errorText = u"the MP3 encoder could not be started"_s;
            return SpeechJob::EncodingFailedError;
        }
        lame_set_in_samplerate(lame, m_sampleRate);
        lame_set_out_samplerate(lame, m_sampleRate);
        lame_set_num_channels(lame, 1);
        lame_set_mode(lame, MONO);
        lame_set_brate(lame, BitrateKbps);
        lame_set_quality(lame, 5);
        lame_set_bWriteVbrTag(lame, 0);
        int result = lame_init_params(lame);
        if (result >= 0) {
            const size_t capacity = samples.size() * 5 / 4 + 7200;
            mp3->resize(qsizetype(capacity));
            auto *out = reinterpret_cast<unsigned char *>(mp3->data());
            const int written = lame_encode_buffer(lame, samples.data(), samples.data(), int(samples.size()), out,
                                                   int(capacity));
            const int flushed = written < 0 ? written : lame_encode_flush(lame, out + written, int(capacity) - written);
            result = written < 0 ? written : flushed < 0 ? flushed : written + flushed;
        }
        lame_close(lame);
        if (result <= 0) {
            mp3->clear();
            *errorText = u"MP3 encoding failed (%1)"_s.arg(result);
            return SpeechJob::EncodingFailedError;
        }
        mp3->truncate(result);
        return SpeechJob::NoError;
    }

    int m_sampleRate = 0;
    QSet<QString> m_languages;
};

void SpeechJob::complete(int error, const QString &errorText, const QByteArray &mp3)
{
    m_error = static_cast<Error>(error);
    m_errorText = errorText;
    m_mp3 = mp3;
    Q_EMIT finished(this);
    deleteLater();
}

SpeechSynthesizer::SpeechSynthesizer(QObject *parent)
    : QObject(parent)
    , m_thread(new QThread(this))
    , m_worker(new SpeechWorker)
{
    m_thread->setObjectName(u"speech"_s);
    m_worker->moveToThread(m_thread);
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    connect(m_worker, &SpeechWorker::done, this, &SpeechSynthesizer::onDone, Qt::QueuedConnection);
    m_thread->start();
}

SpeechSynthesizer::~SpeechSynthesizer()
{
    m_thread->quit();
    m_thread->wait();
}

SpeechJob *SpeechSynthesizer::speak(const QString &voice, const QString &text)
{
    auto *job = new SpeechJob(this);
    const quint64 id = m_nextId++;
    m_jobs.insert(id, job);
    QMetaObject::invokeMethod(m_worker, [worker = m_worker, id, voice, text] { worker->synthesize(id, voice, text); },
                              Qt::QueuedConnection);
    return job;
}

void SpeechSynthesizer::onDone(quint64 id, int error, const QString &errorText, const QByteArray &mp3)
{
    if (SpeechJob *job = m_jobs.take(id))
        job->complete(error, errorText, mp3);
}

} // namespace ParlonService

#include "speechsynthesizer.moc"
