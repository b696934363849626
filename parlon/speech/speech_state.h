// SPDX-License-Identifier: MIT
#pragma once

#include "speech_host.h"

#include <QPointer>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

class QEventLoop;

namespace Parlon {

class MediaCommands;
class Voice;

// The flags of Speak (the values hosts pass).
namespace SpeakFlag {
enum : int {
    Async = 1,
    PurgeBeforeSpeak = 2,
    IsFilename = 4,
    IsXml = 8,
    IsNotXml = 16,
    PersistXml = 32,
    SpeakPunctuation = 64,
    Default = Async | PurgeBeforeSpeak | IsNotXml, // 19
};
}

// The platform's sound facilities the subsystem works with.
struct SpeechFacilities
{
    // A fresh voice; nothing when there is no synthesiser. It may be made while the
    // synthesiser is still starting, and then speaks once it has.
    std::function<std::unique_ptr<Voice>()> createVoice;
    // Whether the synthesiser behind the voices started; may wait for its start. Without
    // it, a voice that could be made is taken as enough.
    std::function<bool()> synthesiserStarted;
    // The synthesiser's voice for a language code; empty when it has none.
    std::function<QString(const QString &languageCode)> voiceFor;
    MediaCommands *media = nullptr;
    // A voice named in the settings, used for every text instead of the text's own language.
    QString fixedVoice;
};

// The speech and audio state of one component: the voice, whether it is speaking or paused,
// online speech and MP3 playback through named devices.
class SpeechState
{
public:
    SpeechState(SpeechHost &host, SpeechFacilities facilities);
    // Stops any speech and releases the voice.
    ~SpeechState();
    SpeechState(const SpeechState &) = delete;
    SpeechState &operator=(const SpeechState &) = delete;

    // Creates the voice; speakAvailable() then tells whether there is one that can speak.
    void createVoice();

    // Whether speech is possible: the voice was made and its synthesiser started (asked
    // once, waiting for a start still under way).
    bool speakAvailable() const;
    bool speaking() const { return m_speaking; }
    bool speakPaused() const { return m_paused; }

    // Speaks text (or the file it names) with the Speak flags. Without the asynchronous flag it
    // returns when the text has been heard or the voice was stopped; events run meanwhile.
    void speak(const QString &text, int flags = SpeakFlag::Default);
    void speakPause();
    void speakResume();
    // Silences the voice and replaces it by a fresh one.
    void speakStop();

    bool ttsPlay(const QString &text, const QVariant &language, const QString &toMp3File);
    void ttsStop();
    bool ttsIsPlaying();
    // The online speech request for a text, cut to maxUri characters (even inside an escape).
    static QString ttsAddress(const QString &serviceBase, const QString &code, const QString &encodedText, int maxUri);
    // The file online speech is saved in when the caller names none.
    QString ttsTemporaryFile() const;

    bool mp3Play(const QString &file, const QString &alias = {});
    void mp3Stop(const QString &alias = {});
    bool mp3IsPlaying(const QString &alias = {});

    // The voice language for a text: the text's own language when it is recognised reliably,
    // else the system's language, else English; a voice named in the settings wins.
    QString voiceLanguage(const QString &text, bool markup) const;

private:
    void discardVoice();

    SpeechHost &m_host;
    SpeechFacilities m_facilities;
    std::unique_ptr<Voice> m_voice;
    bool m_voiceMade = false;
    mutable std::optional<bool> m_available; // known once the synthesiser's start is
    bool m_speaking = false;
    bool m_paused = false;
    // The wait of a Speak without the asynchronous flag; stopping the voice ends it.
    QPointer<QEventLoop> m_wait;
    // Lets a waiting Speak learn that the component went away meanwhile.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// The short form of a path here: the absolute path of an existing file; empty otherwise.
QString shortPathName(const QString &file);

// The language of a text by the detector, as a language code, when the detector is sure of
// it; empty otherwise.
QString reliableLanguageOf(const QString &text, bool markup);

} // namespace Parlon
