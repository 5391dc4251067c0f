#include "winglue/ToneOutput.h"
#include "winglue/AudioThread.h"
#include "winglue/Logging.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {
// A sine tone of a fixed number of frames, generated as the audio output reads it, with a
// short fade at both ends so it starts and stops without a click.
class ToneSource : public QIODevice {
public:
    ToneSource(const QAudioFormat& format, int frequency, int ms, QObject* parent)
        : QIODevice(parent), m_format(format),
          m_frames(qint64(format.sampleRate()) * ms / 1000),
          m_step(2 * M_PI * frequency / format.sampleRate()),
          m_fade(std::max<qint64>(1, std::min<qint64>(m_frames / 2, format.sampleRate() / 200)))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        return (m_frames - m_done) * m_format.bytesPerFrame() + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const int frameBytes = m_format.bytesPerFrame();
        const qint64 frames = std::min(maxSize / frameBytes, m_frames - m_done);
        for (qint64 i = 0; i < frames; ++i, ++m_done) {
            const qint64 edge = std::min(m_done, m_frames - 1 - m_done);
            const double envelope = edge < m_fade ? double(edge) / m_fade : 1.0;
            const double value = 0.25 * envelope * std::sin(m_step * double(m_done));
            for (int c = 0; c < m_format.channelCount(); ++c)
                data = writeSample(data, value);
        }
        return frames * frameBytes;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    char* writeSample(char* out, double value) const
    {
        switch (m_format.sampleFormat()) {
        case QAudioFormat::UInt8:
            *reinterpret_cast<quint8*>(out) = quint8(std::lround(128 + 127 * value));
            break;
        case QAudioFormat::Int16: {
            const qint16 v = qint16(std::lround(32767 * value));
            std::memcpy(out, &v, sizeof v);
            break;
        }
        case QAudioFormat::Int32: {
            const qint32 v = qint32(std::lround(2147483647.0 * value));
            std::memcpy(out, &v, sizeof v);
            break;
        }
        case QAudioFormat::Float: {
            const float v = float(value);
            std::memcpy(out, &v, sizeof v);
            break;
        }
        default:
            std::memset(out, 0, m_format.bytesPerSample());
            break;
        }
        return out + m_format.bytesPerSample();
    }

    QAudioFormat m_format;
    qint64 m_frames;
    double m_step;
    qint64 m_fade;
    qint64 m_done = 0;
};

bool usable(const QAudioFormat& format)
{
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8:
    case QAudioFormat::Int16:
    case QAudioFormat::Int32:
    case QAudioFormat::Float:
        return format.sampleRate() > 0 && format.channelCount() > 0;
    default:
        return false;
    }
}
}

// Lives on the audio thread: owns the audio output and starts each tone there.
class ToneOutput::Player : public QObject {
public:
    ~Player() override
    {
        delete m_sink; // the output before what it reads from
        delete m_source;
    }

    // Plays Frequency until End; a request that arrives late plays only what is left of it.
    void start(int frequency, QDeadlineTimer end)
    {
        release();
        const qint64 ms = end.remainingTime();
        if (ms <= 0 || frequency < MinFrequency || frequency > MaxFrequency || !openOutput())
            return;
        if (frequency * 2 >= m_format.sampleRate())
            return; // above what the output can carry: inaudible, as silence
        m_source = new ToneSource(m_format, frequency, int(ms), this);
        ++m_serial;
        m_sink->start(m_source);
    }

private:
    void release()
    {
        if (m_sink)
            m_sink->stop();
        delete m_source;
        m_source = nullptr;
    }

    // The output of the default audio device, made afresh when that device changes.
    bool openOutput()
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return false;
        if (m_sink && device == m_device)
            return true;
        delete m_sink;
        m_sink = nullptr;
        QAudioFormat format;
        format.setSampleRate(48000);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        if (!device.isFormatSupported(format))
            format = device.preferredFormat();
        if (!usable(format)) {
            qCWarning(lcBrindlemar) << "the audio output" << device.description()
                                    << "takes no format a tone can be made in: tones are silent";
            return false;
        }
        m_device = device;
        m_format = format;
        m_sink = new QAudioSink(device, format, this);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state != QAudio::IdleState)
                return;
            // Played to its end: let the device go, after the signal and only if no newer
            // tone has started meanwhile.
            QMetaObject::invokeMethod(this, [this, serial = m_serial] {
                if (serial == m_serial)
                    release();
            }, Qt::QueuedConnection);
        });
        return true;
    }

    QAudioDevice m_device;
    QAudioFormat m_format;
    QAudioSink* m_sink = nullptr;
    ToneSource* m_source = nullptr;
    quint64 m_serial = 0;
};

ToneOutput::ToneOutput() = default;

ToneOutput::~ToneOutput()
{
    StopAudioThread(m_thread); // the player and its output go with it
}

void ToneOutput::play(int frequency, int ms)
{
    if (ms <= 0)
        return;
    const QDeadlineTimer end(ms, Qt::PreciseTimer);
    if (!m_thread) {
        m_player = new Player;
        m_thread = StartAudioThread(m_player, QStringLiteral("tones"));
    }
    QMetaObject::invokeMethod(m_player, [player = m_player, frequency, end] {
        player->start(frequency, end);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
