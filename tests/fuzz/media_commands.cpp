// SPDX-License-Identifier: MIT
// The media command strings a caller sends to the component's MP3 player: one command a line,
// sent in order to one player over a silent output, which is closed down after each input.
// Names are looked up in a folder of its own holding a short MP3 and a text file; an input
// naming any other folder is not taken, so that the fuzzer never opens files of the machine.
#include "fuzz_targets.h"

#include "platform/audio/audio_output.h"
#include "platform/audio/media_commands.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <memory>

using namespace Qt::StringLiterals;

namespace ParlonFuzz {

namespace {

// A short silent MP3: MPEG-1 Layer III frames, 128 kbit/s, 44.1 kHz, mono, all-zero side
// information (417 bytes each, no padding).
QByteArray silentMp3(int frames)
{
    QByteArray frame(417, '\0');
    frame[0] = char(0xFF);
    frame[1] = char(0xFB);
    frame[2] = char(0x90);
    frame[3] = char(0xC0);
    return frame.repeated(frames);
}

struct Player
{
    QTemporaryDir folder;
    std::unique_ptr<Parlon::AudioOutput> output = Parlon::createNullAudioOutput(false);
    Parlon::MediaCommands commands{*output};

    Player()
    {
        QFile sound(folder.filePath(u"a.mp3"_s));
        if (sound.open(QIODevice::WriteOnly))
            sound.write(silentMp3(40));
        QFile text(folder.filePath(u"notes.mp3"_s));
        if (text.open(QIODevice::WriteOnly))
            text.write("not a sound\n");
        QDir::setCurrent(folder.path());
    }
};

} // namespace

int mediaCommands(const std::uint8_t *data, std::size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    if (input.contains(u'/') || input.contains(u'\\') || input.contains(u".."_s) || input.contains(u'~'))
        return -1;
    static Player player;
    for (const QString &command : input.split(u'\n')) {
        QString answer;
        const int error = player.commands.send(command, &answer);
        fuzzCheck(error == Parlon::MediaError::None || error > 256, "a refused command gets a command error number");
        QCoreApplication::processEvents();
    }
    player.commands.send(u"close all"_s);
    fuzzCheck(player.commands.aliases().isEmpty(), "closing all leaves no device open");
    return 0;
}

} // namespace ParlonFuzz
