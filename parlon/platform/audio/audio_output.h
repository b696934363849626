// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

namespace Parlon {

// Signed 16-bit little-endian samples, interleaved when there is more than one channel.
struct AudioFormat
{
    int sampleRate = 22050;
    int channels = 1;

    int bytesPerFrame() const { return 2 * channels; }
    bool operator==(const AudioFormat &) const = default;
};

// One sound being played: its owner writes samples as they become available and learns from
// the stream how far the listener has heard them. The stream's clock is the output's, so
// anything tied to a sample (a word being spoken) can be shown when that sample is heard.
//
// Reports come from the event loop, never from inside a call: progressed() while samples are
// being heard, drained() once after endOfInput() when every written sample has been heard. A
// suspended stream holds its position; a stopped stream reports nothing more.
class AudioStream : public QObject
{
    Q_OBJECT

public:
    ~AudioStream() override;

    AudioFormat format() const { return m_format; }

    // Appends whole frames (a trailing partial frame is kept until it is completed).
    void write(QByteArrayView pcm);
    // Nothing more will be written.
    void endOfInput();
    void suspend();
    void resume();
    // Silences the stream at once; nothing more is reported.
    void stop();

    bool isSuspended() const { return m_suspended; }
    bool isStopped() const { return m_stopped; }
    bool isDrained() const { return m_drainedReported; }
    qint64 framesWritten() const { return m_framesWritten; }
    // Frames the listener has heard so far.
    qint64 framesPlayed() const { return m_framesPlayed; }

Q_SIGNALS:
    void progressed(qint64 framesPlayed);
    void drained();

protected:
    AudioStream(const AudioFormat &format, QObject *parent);

    // The frames written but not yet handed to the device, oldest first.
    QByteArray &pending() { return m_pending; }
    // Hands pending data to the device (or consumes it) and returns the frames heard so far
    // (never more than framesWritten()). Called on every tick and after each change.
    virtual qint64 advance() = 0;
    // New frames were written: a device may take them at once.
    virtual void onWritten() {}
    virtual void onSuspend() {}
    virtual void onResume() {}
    virtual void onStop() {}
    // Whether written frames will be heard without anyone waiting for them (not paced).
    virtual bool consumesAtOnce() const { return false; }

private:
    void tick();
    void schedule();

    AudioFormat m_format;
    QByteArray m_pending;
    QByteArray m_partialFrame;
    qint64 m_framesWritten = 0;
    qint64 m_framesPlayed = 0;
    qint64 m_framesReported = 0;
    bool m_ended = false;
    bool m_suspended = false;
    bool m_stopped = false;
    bool m_drainedReported = false;
    QTimer m_ticker;
};

// Where sounds go: the system's default output device, or a stand-in without a device.
class AudioOutput
{
public:
    virtual ~AudioOutput() = default;
    // "device", "null" or "null (not paced)", for diagnostics.
    virtual QString name() const = 0;
    virtual std::unique_ptr<AudioStream> openStream(const AudioFormat &format) = 0;
};

// Consumes samples at the real rate as a device would, so that everything tied to what is
// heard (events, pause and resume, the end of a sound) behaves as with a device. Not paced,
// it takes samples as fast as they come (for measuring the producers).
std::unique_ptr<AudioOutput> createNullAudioOutput(bool paced = true);
// The system's default output device; nothing when there is none.
std::unique_ptr<AudioOutput> createDeviceAudioOutput();
// An output chosen by choose() when it is first used (a stream opened or its name asked for):
// looking for a device starts the sound system's client, which a program pays for only
// once it sounds.
std::unique_ptr<AudioOutput> createDeferredAudioOutput(std::function<std::unique_ptr<AudioOutput>()> choose);

} // namespace Parlon
