#include "winglue/WavePlayer.h"
#include "winglue/AudioThread.h"
#include "winglue/Logging.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QWaveDecoder>

// Lives on the audio thread: streams one file at a time from disk to the default output.
// (QSoundEffect is not used: in Qt 6.4 a file it fails to load makes its next load wait
// forever.)
class WavePlayer::Player : public QObject {
public:
    ~Player() override { release(); } // the output before what it reads from

    void start(const QString& fileName)
    {
        release();
        ++m_serial;
        // Regular files only: opening a FIFO would wait for a writer. A file that cannot be
        // played gives silence, told only in the log.
        if (!QFileInfo(fileName).isFile())
            return unplayable(fileName, "no regular file");
        m_file = new QFile(fileName, this);
        if (!m_file->open(QIODevice::ReadOnly))
            return unplayable(fileName, "cannot be opened");
        m_decoder = new QWaveDecoder(m_file, this);
        // A whole header in the file is read at once; anything short of it is no wave.
        if (!m_decoder->open(QIODevice::ReadOnly) || !m_decoder->audioFormat().isValid())
            return unplayable(fileName, "no wave");
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return release();
        m_sink = new QAudioSink(device, m_decoder->audioFormat(), this);
        connect(m_sink, &QAudioSink::stateChanged, this, [this](QAudio::State state) {
            if (state != QAudio::IdleState && state != QAudio::StoppedState)
                return;
            // Played out or failed: let it go after the signal, unless a newer file started.
            QMetaObject::invokeMethod(this, [this, serial = m_serial] {
                if (serial == m_serial)
                    release();
            }, Qt::QueuedConnection);
        });
        m_sink->start(m_decoder);
    }

private:
    void unplayable(const QString& fileName, const char* why)
    {
        qCWarning(lcBrindlemar).noquote() << "the wave file" << fileName << "is not played:" << why;
        release();
    }

    void release()
    {
        delete m_sink;
        m_sink = nullptr;
        delete m_decoder;
        m_decoder = nullptr;
        delete m_file;
        m_file = nullptr;
    }

    QFile* m_file = nullptr;
    QWaveDecoder* m_decoder = nullptr;
    QAudioSink* m_sink = nullptr;
    quint64 m_serial = 0;
};

WavePlayer::WavePlayer() = default;

WavePlayer::~WavePlayer()
{
    StopAudioThread(m_thread);
}

void WavePlayer::play(const QString& file)
{
    if (!m_thread) {
        m_player = new Player;
        m_thread = StartAudioThread(m_player, QStringLiteral("waves"));
    }
    const QString path = QFileInfo(file).absoluteFilePath();
    QMetaObject::invokeMethod(m_player, [player = m_player, path] { player->start(path); });
}
