// SPDX-License-Identifier: MIT
#include "speech_state.h"

#include "platform/audio/media_commands.h"
#include "platform/audio/voice.h"

#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <cld2/public/compact_lang_det.h>

using namespace Qt::StringLiterals;

namespace Parlon {

namespace {

const auto DefaultAlias = "Kiv"_L1;
const auto TemporaryTtsFile = "~Kiv-TTS.tmp"_L1;

QString aliasOrDefault(const QString &alias)
{
    return alias.isEmpty() ? QString(DefaultAlias) : alias;
}

// A text file's content: UTF-8 unless a byte-order mark says otherwise.
std::optional<QString> readTextFile(const QString &name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    const std::optional<QStringConverter::Encoding> marked = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(marked.value_or(QStringConverter::Utf8));
    return QString(decoder.decode(bytes));
}

} // namespace

QString shortPathName(const QString &file)
{
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile())
        return {};
    return info.absoluteFilePath();
}

QString reliableLanguageOf(const QString &text, bool markup)
{
    const QByteArray utf8 = text.toUtf8();
    bool reliable = false;
    const CLD2::Language language = CLD2::DetectLanguage(utf8.constData(), int(utf8.size()), !markup, &reliable);
    if (!reliable || language == CLD2::UNKNOWN_LANGUAGE || language == CLD2::TG_UNKNOWN_LANGUAGE)
        return {};
    return QString::fromLatin1(CLD2::LanguageCode(language));
}

SpeechState::SpeechState(SpeechHost &host, SpeechFacilities facilities)
    : m_host(host)
    , m_facilities(std::move(facilities))
{
}

SpeechState::~SpeechState()
{
    *m_alive = false;
    speakStop();
    discardVoice();
    if (m_wait)
        m_wait->quit();
}

void SpeechState::createVoice()
{
    m_voice = m_facilities.createVoice ? m_facilities.createVoice() : nullptr;
    m_voiceMade = m_voice != nullptr;
    m_available.reset();
}

bool SpeechState::speakAvailable() const
{
    if (!m_voiceMade)
        return false;
    if (!m_available)
        m_available = !m_facilities.synthesiserStarted || m_facilities.synthesiserStarted();
    return *m_available;
}

void SpeechState::discardVoice()
{
    if (!m_voice)
        return;
    // The old voice may be raising an event right now: it is silenced and disconnected at
    // once, and goes when its event is over.
    Voice *old = m_voice.release();
    old->disconnect();
    old->silence();
    old->deleteLater();
}

QString SpeechState::voiceLanguage(const QString &text, bool markup) const
{
    if (!m_facilities.fixedVoice.isEmpty())
        return m_facilities.fixedVoice;
    const auto voiceFor = [this](const QString &code) {
        return code.isEmpty() || !m_facilities.voiceFor ? QString() : m_facilities.voiceFor(code);
    };
    if (const QString voice = voiceFor(reliableLanguageOf(text, markup)); !voice.isEmpty())
        return voice;
    const QLocale system = QLocale::system();
    if (system.language() != QLocale::C) {
        if (const QString voice = voiceFor(system.name().replace(u'_', u'-')); !voice.isEmpty())
            return voice;
    }
    return u"en"_s;
}

void SpeechState::speak(const QString &text, int flags)
{
    // A text given while the synthesiser still starts waits for its start here, and is
    // then spoken (or, when it could not start, dropped like any failing voice call).
    if (text.isEmpty() || !speakAvailable())
        return;
    QString spoken = text;
    if (flags & SpeakFlag::IsFilename) {
        const std::optional<QString> content = readTextFile(text);
        if (!content || content->isEmpty())
            return; // a voice call that fails changes nothing
        spoken = *content;
    }
    // Markup when asked for; without either flag, when the text looks like markup.
    const bool markup = (flags & SpeakFlag::IsXml)
            || (!(flags & SpeakFlag::IsNotXml) && spoken.trimmed().startsWith(u'<'));

    speakStop();
    if (!m_voice)
        return;
    Voice *voice = m_voice.get();
    QObject::connect(voice, &Voice::word, voice, [this](int position, int length) {
        m_speaking = true;
        m_host.raiseWhileSpeaking(position, length);
    });
    QObject::connect(voice, &Voice::endStream, voice, [this] {
        m_speaking = false;
        if (m_wait)
            m_wait->quit();
    });
    SpeechRequest request;
    request.text = spoken;
    request.voice = voiceLanguage(spoken, markup);
    request.markup = markup;
    request.speakPunctuation = flags & SpeakFlag::SpeakPunctuation;
    if (!voice->speak(request) || (flags & SpeakFlag::Async))
        return;

    // Without the asynchronous flag the call returns when the text has been heard, or when
    // the voice was stopped (by a host's handler, or the component going away).
    const std::weak_ptr<bool> alive = m_alive;
    QEventLoop wait;
    const QPointer<QEventLoop> previous = m_wait;
    m_wait = &wait;
    wait.exec();
    if (alive.expired())
        return;
    m_wait = previous;
}

void SpeechState::speakPause()
{
    if (!m_speaking || m_paused || !m_voice || !speakAvailable())
        return;
    m_voice->pause();
    m_paused = true;
}

void SpeechState::speakResume()
{
    if (!m_speaking || !m_paused || !m_voice || !speakAvailable())
        return;
    m_voice->resume();
    m_paused = false;
}

void SpeechState::speakStop()
{
    // Until a text was given nobody has asked for the synthesiser and nothing is being
    // spoken: there is nothing to stop, and no reason to start it (a component that never
    // spoke ends without it).
    if (!m_available.has_value() || !*m_available)
        return;
    discardVoice();
    if (m_wait)
        m_wait->quit();
    m_speaking = false;
    m_paused = false;
    if (*m_alive)
        m_voice = m_facilities.createVoice ? m_facilities.createVoice() : nullptr;
}

QString SpeechState::ttsAddress(const QString &serviceBase, const QString &code, const QString &encodedText,
                                int maxUri)
{
    QString base = serviceBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    return (base + "/translate_tts?tl="_L1 + code + "&q="_L1 + encodedText).left(maxUri);
}

QString SpeechState::ttsTemporaryFile() const
{
    return m_host.state().pathKiv + TemporaryTtsFile;
}

bool SpeechState::ttsPlay(const QString &text, const QVariant &language, const QString &toMp3File)
{
    // A language that cannot be resolved still sends the request, with an empty code.
    const QString code = m_host.resolveSpeechLanguage(language);
    const QString address = ttsAddress(m_host.state().configuration.speechServiceBase.toString(), code,
                                         m_host.encodeUniURL(text), m_host.requestLengthLimit());
    QString target = toMp3File;
    if (target.isEmpty()) {
        target = ttsTemporaryFile();
        if (QFileInfo::exists(target))
            QFile::remove(target);
    }
    mp3Stop(DefaultAlias);
    if (!m_host.downloadToFile(address, target))
        return false;
    return mp3Play(target, DefaultAlias);
}

void SpeechState::ttsStop()
{
    mp3Stop(DefaultAlias);
}

bool SpeechState::ttsIsPlaying()
{
    return mp3IsPlaying(DefaultAlias);
}

bool SpeechState::mp3Play(const QString &file, const QString &alias)
{
    if (!QFileInfo(file).isFile() || !m_facilities.media)
        return false;
    const QString name = aliasOrDefault(alias);
    const QString shortPath = shortPathName(file);
    if (shortPath.isEmpty())
        return false;
    mp3Stop(name);
    if (m_facilities.media->send("open "_L1 + shortPath + " type MPEGVideo alias "_L1 + name) != MediaError::None)
        return false;
    return m_facilities.media->send("play "_L1 + name + " from 0"_L1) == MediaError::None;
}

void SpeechState::mp3Stop(const QString &alias)
{
    if (!m_facilities.media)
        return;
    const QString name = aliasOrDefault(alias);
    m_facilities.media->send("stop "_L1 + name);
    m_facilities.media->send("close "_L1 + name);
}

bool SpeechState::mp3IsPlaying(const QString &alias)
{
    if (!m_facilities.media)
        return false;
    QString answer;
    if (m_facilities.media->send("status "_L1 + aliasOrDefault(alias) + " mode"_L1, &answer) != MediaError::None)
        return false;
    // The answer is read as from a buffer of 128 characters, up to its first U+0000.
    answer.truncate(127);
    const qsizetype end = answer.indexOf(QChar(u'\0'));
    if (end >= 0)
        answer.truncate(end);
    return answer.size() == 7 && answer.toLower() == "playing"_L1;
}

} // namespace Parlon
