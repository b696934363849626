// SPDX-License-Identifier: MIT
// The component's speech and audio members: thin forwards to its SpeechState.

#include "kiv.h"
#include "kiv_p.h"
#include "optional_arguments.h"
#include "platform/audio/speech_engine.h"
#include "platform/audio/voice.h"
#include "platform/platform.h"
#include "speech/speech_state.h"

using namespace Qt::StringLiterals;

namespace Parlon {

// Speech languages are resolved the same way as a translation target (Role::To). The English name
// and index are discarded; only the code goes to the speech state.
QString KivPrivate::resolveSpeechLanguage(const QVariant &language)
{
    QString englishName;
    qint16 index = 0;
    return resolveLanguage(language, Role::To, englishName, index);
}

// This reports the selection being spoken to the component's users as its public WhileSpeaking
// signal.
void KivPrivate::raiseWhileSpeaking(int selStart, int selLength)
{
    Q_EMIT q->WhileSpeaking(selStart, selLength);
}

void KivPrivate::createSpeech()
{
    // The lambdas hold the platform pointer and make their calls only when SpeechState invokes
    // them, not while facilities is being filled in.
    Platform *platform = Platform::instance();
    SpeechFacilities facilities;
    // Neither the synthesiser's start nor the search for a sound device keeps the component's
    // creation waiting: the voice is made at once and the synthesiser starts behind it.
    facilities.createVoice = [platform] { return platform->createVoice(); };
    facilities.synthesiserStarted = [platform] { return platform->speechEngine().isAvailable(); };
    facilities.voiceFor = [platform](const QString &code) { return platform->speechEngine().voiceFor(code); };
    facilities.media = &platform->mediaCommands();
    // A configured voice is handed over as fixedVoice. The voice is made immediately after the
    // SpeechState is constructed.
    facilities.fixedVoice = state().configuration.speechVoice;
    speech = std::make_unique<SpeechState>(*this, std::move(facilities));
    speech->createVoice();
}

// Each state getter returns false when no speech state exists, which happens when creation stopped
// before createSpeech.
bool Kiv::speakAvailable() const { return d->speech && d->speech->speakAvailable(); }
bool Kiv::speaking() const { return d->speech && d->speech->speaking(); }
bool Kiv::speakPaused() const { return d->speech && d->speech->speakPaused(); }
bool Kiv::ttsIsPlaying() { return d->speech && d->speech->ttsIsPlaying(); }

// A null text speaks nothing. An omitted flag means SpeakFlag::Default.
void Kiv::Speak(QString *sText, int *SpeakFlag)
{
    if (d->speech && sText)
        d->speech->speak(*sText, valueOr(SpeakFlag, int(SpeakFlag::Default)));
}

void Kiv::SpeakPause()
{
    if (d->speech)
        d->speech->speakPause();
}

void Kiv::SpeakResume()
{
    if (d->speech)
        d->speech->speakResume();
}

void Kiv::SpeakStop()
{
    if (d->speech)
        d->speech->speakStop();
}

// This returns false when the speech state is missing, without attempting playback.
bool Kiv::TTS_Play(const QString &Text, QVariant *IndexOrLanguageOrCode, const QString &ToMP3File)
{
    return d->speech && d->speech->ttsPlay(Text, valueOr(IndexOrLanguageOrCode), ToMP3File);
}

void Kiv::TTS_Stop()
{
    if (d->speech)
        d->speech->ttsStop();
}

// A null file pointer gives false before the speech state is reached.
bool Kiv::MP3_Play(QString *sFile, const QString &sAlias)
{
    return d->speech && sFile && d->speech->mp3Play(*sFile, sAlias);
}

void Kiv::MP3_Stop(const QString &sAlias)
{
    if (d->speech)
        d->speech->mp3Stop(sAlias);
}

bool Kiv::MP3_IsPlaying(const QString &sAlias)
{
    return d->speech && d->speech->mp3IsPlaying(sAlias);
}

} // namespace Parlon
