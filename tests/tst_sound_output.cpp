// The real sound output: tones and wave files, on machines with or without an audio device.
#include "tests/harness/TestMain.h"
#include "winglue/ToneOutput.h"
#include "winglue/WavePlayer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <algorithm>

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
    // A tone lasts as long as it is asked to, in range or not, with or without an audio
    // device (a beep script's timing rests on it); one of no length returns at once. The
    // bounds leave a busy machine most of a second, and still tell a tone from one of twice
    // its length, and a negative length from its absolute value.
    void toneLengths_data()
    {
        QTest::addColumn<int>("frequency");
        QTest::addColumn<int>("ms");
        QTest::newRow("440 Hz, 60 ms") << 440 << 60;
        QTest::newRow("880 Hz, 1 s") << 880 << 1000;
        QTest::newRow("the lowest, 37 Hz") << 37 << 40;
        QTest::newRow("below the range, 20 Hz") << 20 << 30;
        QTest::newRow("inaudible, 40000 Hz") << 40000 << 30;
        QTest::newRow("the highest, 32767 Hz") << 32767 << 30;
        QTest::newRow("a negative frequency") << -5 << 10;
        QTest::newRow("0 ms") << 440 << 0;
        QTest::newRow("a negative length") << 440 << -1000;
    }
    void toneLengths()
    {
        QFETCH(int, frequency);
        QFETCH(int, ms);
        const qint64 slack = 900;
        ToneOutput tones;
        tones.play(440, 10); // the audio thread is started before the tone that is timed
        QElapsedTimer timer;
        timer.start();
        tones.play(frequency, ms);
        const qint64 took = timer.elapsed();
        const qint64 length = std::max(ms, 0);
        QVERIFY2(took >= length && took <= length + slack,
                 qPrintable(QStringLiteral("a tone of %1 ms took %2 ms").arg(ms).arg(took)));
    }

    // The output shuts down after its tones: its thread ends, not left behind (which the
    // log would tell).
    void tonesShutDown()
    {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("does not end")));
        ToneOutput tones;
        tones.play(440, 60);
        tones.play(40000, 20);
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
