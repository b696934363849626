// SPDX-License-Identifier: MIT
#include "audio_output.h"

#include <QElapsedTimer>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace Parlon {

namespace {
// How often a stream looks at its device: often enough that a word is shown within a
// hundredth of a second of being heard.
constexpr int TickMs = 10;
} // namespace

AudioStream::AudioStream(const AudioFormat &format, QObject *parent)
    : QObject(parent)
    , m_format(format)
{
    m_ticker.setInterval(TickMs);
    m_ticker.setTimerType(Qt::PreciseTimer);
    connect(&m_ticker, &QTimer::timeout, this, &AudioStream::tick);
}

AudioStream::~AudioStream() = default;

void AudioStream::write(QByteArrayView pcm)
{
    if (m_stopped || m_ended || pcm.isEmpty())
        return;
    const int frameBytes = m_format.bytesPerFrame();
    QByteArrayView data = pcm;
    if (!m_partialFrame.isEmpty()) {
        const qsizetype missing = qMin<qsizetype>(frameBytes - m_partialFrame.size(), data.size());
        m_partialFrame += data.first(missing);
        data = data.sliced(missing);
        if (m_partialFrame.size() == frameBytes) {
            m_pending += m_partialFrame;
            ++m_framesWritten;
            m_partialFrame.clear();
        }
    }
    const qsizetype whole = data.size() - data.size() % frameBytes;
    m_pending += data.first(whole);
    m_framesWritten += whole / frameBytes;
    m_partialFrame += data.sliced(whole);
    if (consumesAtOnce()) {
        // Heard as soon as written: the writer may go on at once (its reports still come
        // from the event loop).
        m_pending.clear();
        if (!m_suspended)
            m_framesPlayed = m_framesWritten;
    } else {
        onWritten();
    }
    schedule();
}

void AudioStream::endOfInput()
{
    if (m_stopped || m_ended)
        return;
    m_ended = true;
    m_partialFrame.clear();
    schedule();
}

void AudioStream::suspend()
{
    if (m_stopped || m_suspended || m_drainedReported)
        return;
    m_suspended = true;
    m_ticker.stop();
    onSuspend();
}

void AudioStream::resume()
{
    if (m_stopped || !m_suspended)
        return;
    m_suspended = false;
    onResume();
    schedule();
}

void AudioStream::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    m_ticker.stop();
    m_pending.clear();
    onStop();
}

void AudioStream::schedule()
{
    if (!m_stopped && !m_suspended && !m_drainedReported && !m_ticker.isActive())
        m_ticker.start();
}

void AudioStream::tick()
{
    if (m_stopped || m_suspended)
        return;
    const qint64 played = qBound(m_framesPlayed, advance(), m_framesWritten);
    const QPointer<AudioStream> alive(this);
    if (played != m_framesPlayed || played != m_framesReported) {
        m_framesPlayed = played;
        m_framesReported = played;
        Q_EMIT progressed(played);
        if (!alive || m_stopped)
            return;
    }
    if (m_framesPlayed < m_framesWritten)
        return;
    if (m_ended) {
        m_drainedReported = true;
        m_ticker.stop();
        Q_EMIT drained();
    } else if (m_pending.isEmpty()) {
        m_ticker.stop(); // starved: the next write starts the clock again
    }
}

namespace {

class NullAudioStream final : public AudioStream
{
public:
    NullAudioStream(const AudioFormat &format, bool paced)
        : AudioStream(format, nullptr)
        , m_paced(paced)
    {
    }

protected:
    qint64 advance() override
    {
        pending().clear(); // nobody listens; only the clock matters
        if (!m_paced)
            return framesWritten();
        const qint64 now = m_clock.isValid() ? m_clock.nsecsElapsed() : 0;
        if (!m_clock.isValid() || m_starved) {
            // The clock runs only while there is something to hear.
            if (!m_clock.isValid())
                m_clock.start();
            m_lastNs = m_clock.nsecsElapsed();
            m_starved = false;
            return m_position;
        }
        m_exact += double(now - m_lastNs) * format().sampleRate / 1e9;
        m_lastNs = now;
        if (m_exact >= double(framesWritten())) {
            m_exact = double(framesWritten());
            m_starved = true;
        }
        m_position = qint64(m_exact);
        return m_position;
    }
    void onSuspend() override
    {
        advance();
        m_starved = true; // the time spent suspended is not heard
    }
    bool consumesAtOnce() const override { return !m_paced; }

private:
    bool m_paced;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    double m_exact = 0;
    qint64 m_position = 0;
    bool m_starved = false;
};

class NullAudioOutput final : public AudioOutput
{
public:
    explicit NullAudioOutput(bool paced)
        : m_paced(paced)
    {
    }
    QString name() const override { return m_paced ? u"null"_s : u"null (not paced)"_s; }
    std::unique_ptr<AudioStream> openStream(const AudioFormat &format) override
    {
        return std::make_unique<NullAudioStream>(format, m_paced);
    }

private:
    bool m_paced;
};

} // namespace

std::unique_ptr<AudioOutput> createNullAudioOutput(bool paced)
{
    return std::make_unique<NullAudioOutput>(paced);
}

namespace {

class DeferredAudioOutput final : public AudioOutput
{
public:
    explicit DeferredAudioOutput(std::function<std::unique_ptr<AudioOutput>()> choose)
        : m_choose(std::move(choose))
    {
    }
    QString name() const override { return chosen().name(); }
    std::unique_ptr<AudioStream> openStream(const AudioFormat &format) override
    {
        return chosen().openStream(format);
    }

private:
    AudioOutput &chosen() const
    {
        if (!m_chosen) {
            m_chosen = m_choose ? m_choose() : nullptr;
            if (!m_chosen)
                m_chosen = createNullAudioOutput(true);
        }
        return *m_chosen;
    }

    std::function<std::unique_ptr<AudioOutput>()> m_choose;
    mutable std::unique_ptr<AudioOutput> m_chosen;
};

} // namespace

std::unique_ptr<AudioOutput> createDeferredAudioOutput(std::function<std::unique_ptr<AudioOutput>()> choose)
{
    return std::make_unique<DeferredAudioOutput>(std::move(choose));
}

} // namespace Parlon
