// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class QThread;

namespace Parlon {

class SpeechWorker;

// A word the synthesiser reached: where it starts in the text, in Unicode code points from 0,
// its length in code points, and the sample of the utterance at which it is heard.
struct SpeechMark
{
    qint64 frame = 0;
    int position = 0;
    int length = 0;
};

struct SpeechRequest
{
    QString text;
    QString voice;                  // a voice language ("en", "sv", "cmn"); empty: English
    bool markup = false;            // the text is speech markup (SSML)
    bool speakPunctuation = false;  // punctuation is spoken as words
};

// One text being synthesised. Samples and the words they carry come as they are made
// (samplesReady, in order), then exactly one finished(); everything is reported from the event
// loop, never from inside the call that made the job. A cancelled job reports nothing more and
// stops the synthesiser as soon as it can. The job belongs to its engine and deletes itself
// after finished() or cancel().
class SpeechSynthesis : public QObject
{
    Q_OBJECT

public:
    enum Error {
        NoError = 0,
        EngineUnavailableError, // the synthesiser could not be started
        SynthesisFailedError,   // the synthesiser refused the text
    };
    Q_ENUM(Error)

    Error error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    void cancel();

Q_SIGNALS:
    void samplesReady(const QByteArray &pcm, const QList<Parlon::SpeechMark> &marks);
    void finished(Parlon::SpeechSynthesis *job);

private:
    friend class SpeechEngine;
    SpeechSynthesis(class SpeechEngine *engine, quint64 id);

    class SpeechEngine *m_engine;
    quint64 m_id;
    Error m_error = NoError;
    QString m_errorText;
};

// The speech synthesiser of the process. It keeps global state, so there is one for all the
// voices of all components: texts are synthesised one at a time, in the order they were
// given, on a thread of its own.
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    // Starts the synthesiser and waits until it is ready or has failed.
    SpeechEngine();
    ~SpeechEngine() override;

    bool isAvailable() const { return m_sampleRate > 0; }
    // Mono signed 16-bit samples at this rate.
    int sampleRate() const { return m_sampleRate; }
    // The voice languages the synthesiser has ("en", "sv", "cmn", ...), lower case. They are
    // read on the engine's thread after it started; the first call waits for them.
    QStringList voiceLanguages() const;
    // The best voice language for a language code ("pt-BR" finds "pt-br" or "pt"; "zh-CN"
    // finds Mandarin); empty when there is none.
    QString voiceFor(const QString &languageCode) const;

    SpeechSynthesis *synthesize(const SpeechRequest &request);
    // Stops the synthesiser for good (before the application ends).
    void shutdown();

private:
    friend class SpeechSynthesis;
    void cancel(quint64 id);
    void onSamples(quint64 id, const QByteArray &pcm, const QList<Parlon::SpeechMark> &marks);
    void onDone(quint64 id, int error, const QString &errorText);

    QThread *m_thread = nullptr;
    SpeechWorker *m_worker = nullptr;
    int m_sampleRate = 0;
    // Filled once by the engine's thread (or emptied when it stops first).
    struct VoiceList
    {
        void set(const QStringList &languages);
        QStringList get();
        QMutex lock;
        QWaitCondition readyNow;
        bool ready = false;
        QStringList languages;
    };
    std::shared_ptr<VoiceList> m_voiceList = std::make_shared<VoiceList>();
    QHash<quint64, SpeechSynthesis *> m_jobs;
    QHash<quint64, std::shared_ptr<std::atomic_bool>> m_cancelFlags;
    quint64 m_nextId = 1;
};

} // namespace Parlon

Q_DECLARE_METATYPE(Parlon::SpeechMark)
