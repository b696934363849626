// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

class QThread;

namespace ParlonService {

class SpeechWorker;

// One text being spoken into an MP3. Reports exactly once through finished(), from the event
// loop, and deletes itself afterwards.
class SpeechJob : public QObject
{
    Q_OBJECT
public:
    enum Error {
        NoError = 0,
        UnsupportedLanguageError, // no voice for the language
        SynthesisFailedError,
        EncodingFailedError,
    };
    Q_ENUM(Error)

    Error error() const { return m_error; }
    QString errorText() const { return m_errorText; }
    QByteArray mp3() const { return m_mp3; }

Q_SIGNALS:
    void finished(ParlonService::SpeechJob *job);

private:
    friend class SpeechSynthesizer;
    using QObject::QObject;
    void complete(int error, const QString &errorText, const QByteArray &mp3);

    Error m_error = NoError;
    QString m_errorText;
    QByteArray m_mp3;
};

// Speech synthesis in the voice of a language, encoded as MP3 (mono, 32 kbit/s). The synthesiser
// keeps global state, so all synthesis runs, one text at a time, on a thread of its own; the
// serving thread only queues texts and receives the results.
class SpeechSynthesizer : public QObject
{
    Q_OBJECT
public:
    explicit SpeechSynthesizer(QObject *parent = nullptr);
    ~SpeechSynthesizer() override;

    // voice: a voice language such as "sv", "cmn" or "pt-BR" (LanguageCodes::speechVoice).
    SpeechJob *speak(const QString &voice, const QString &text);

private:
    void onDone(quint64 id, int error, const QString &errorText, const QByteArray &mp3);

    QThread *m_thread;
    SpeechWorker *m_worker;
    QHash<quint64, SpeechJob *> m_jobs;
    quint64 m_nextId = 1;
};

} // namespace ParlonService
