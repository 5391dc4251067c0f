// The real sound output: tones and wave files, on machines with or without an audio device.
#include "tests/harness/TestMain.h"
#include "winglue/ToneOutput.h"
#include "winglue/WavePlayer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

namespace {
// A mono 16-bit wave file of Ms milliseconds of silence.
QByteArray waveFile(int ms)
{
    const quint32 rate = 8000, frames = rate * ms / 1000, data = frames * 2;
    QByteArray out;
    auto u32 = [&out](quint32 v) { v = qToLittleEndian(v); out.append(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&out](quint16 v) { v = qToLittleEndian(v); out.append(reinterpret_cast<const char*>(&v), 2); };
    out.append("RIFF");
    u32(36 + data);
    out.append("WAVEfmt ");
    u32(16);
    u16(1); // PCM
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    out.append("data");
    u32(data);
    out.append(QByteArray(data, '\0'));
    return out;
}
}

class SoundOutputTest : public QObject {
    Q_OBJECT
private slots:
    // Every tone returns, in range or not, with or without an audio device, and the output
    // shuts down afterwards.
    void tonesReturn()
    {
        ToneOutput tones;
        for (const auto& [frequency, ms] : {std::pair{440, 60}, {880, 40}, {20, 30}, {40000, 30},
                                            {-5, 10}, {440, 0}, {440, -100}})
            tones.play(frequency, ms);
    }

    void unplayableWavesAreSilent()
    {
        QTemporaryDir dir;
        auto write = [&](const QString& name, const QByteArray& content) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        };
        write(QStringLiteral("good.wav"), waveFile(50));
        write(QStringLiteral("garbage.wav"), QByteArray("RIFF\xff\xff\xff\xffWAVEjunk", 16));
        write(QStringLiteral("empty.wav"), QByteArray());
        QDir(dir.path()).mkdir(QStringLiteral("folder.wav"));
        WavePlayer player;
        for (const char* name : {"good.wav", "missing.wav", "garbage.wav", "empty.wav", "folder.wav", "good.wav"}) {
            player.play(dir.filePath(QLatin1String(name)));
            QTest::qWait(50);
        }
        player.play(dir.filePath(QStringLiteral("good.wav")));
        QTest::qWait(200);
    }
};

BRINDLEMAR_TEST_MAIN(SoundOutputTest)
#include "tst_sound_output.moc"
