// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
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
//
// The synthesiser starts on that thread when it is first needed (a text to synthesise, or a
// question only the started synthesiser can answer), so that a program that has not spoken yet
// neither waits for it nor shares its processor with it. Texts given meanwhile are
// synthesised once it has started; what needs its answer (isAvailable(), sampleRate(), the
// voices) waits for the start, never longer than StartLimitMs.
class SpeechEngine : public QObject
{
    Q_OBJECT

public:
    // A start that takes longer than this counts as failed.
    static constexpr int StartLimitMs = 10000;

    // Starts nothing yet (see start()).
    SpeechEngine();
    ~SpeechEngine() override;

    // Starts the synthesiser on the engine's thread, once, and returns without waiting for it.
    void start();
    // Whether the synthesiser started; starts it, and waits for a start still under way.
    bool isAvailable() const;
    // Whether the synthesiser is known not to work: its start failed, or the engine stopped.
    // Never waits, and starts nothing.
    bool isKnownUnavailable() const;
    // Mono signed 16-bit samples at this rate (0 without a synthesiser); waits for the start.
    int sampleRate() const;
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
    bool m_startRequested = false;
    bool m_stopped = false;
    // A value the engine's thread gives once and other threads wait for. The first answer
    // holds: the start's, or the one given when the start took too long or the engine stopped.
    template<typename T>
    struct Awaited
    {
        void set(const T &answer)
        {
            const QMutexLocker locked(&lock);
            if (ready)
                return;
            value = answer;
            ready = true;
            readyNow.wakeAll();
        }
        // The answer; fallback when none came within limitMs (which then becomes the answer).
        T get(int limitMs, const T &fallback)
        {
            QMutexLocker locked(&lock);
            QDeadlineTimer deadline(limitMs);
            while (!ready) {
                if (!readyNow.wait(&lock, deadline)) {
                    if (!ready) {
                        value = fallback;
                        ready = true;
                        readyNow.wakeAll();
                    }
                }
            }
            return value;
        }
        bool isSet()
        {
            const QMutexLocker locked(&lock);
            return ready;
        }
        QMutex lock;
        QWaitCondition readyNow;
        bool ready = false;
        T value{};
    };
    // The synthesiser's sample rate once started; 0 when it could not start.
    std::shared_ptr<Awaited<int>> m_start = std::make_shared<Awaited<int>>();
    // Filled once by the engine's thread (or emptied when it stops first).
    std::shared_ptr<Awaited<QStringList>> m_voiceList = std::make_shared<Awaited<QStringList>>();
    QHash<quint64, SpeechSynthesis *> m_jobs;
    QHash<quint64, std::shared_ptr<std::atomic_bool>> m_cancelFlags;
    quint64 m_nextId = 1;
};

} // namespace Parlon

Q_DECLARE_METATYPE(Parlon::SpeechMark)
