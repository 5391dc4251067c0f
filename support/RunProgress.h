#pragma once
#include <QString>
#include <QtGlobal>

// The progress of a whole copy run by bytes: what its bar and the bar's text show.
class RunProgress {
public:
    // The run's bytes, known before the first copy; Now on the port's tick clock.
    void start(qint64 totalBytes, quint32 nowMs);
    // A file was written whole (its bytes count as copied).
    void fileWritten(qint64 bytes);
    // A file is given up: its bytes are no longer the run's.
    void fileGivenUp(qint64 bytes);
    // A written file was lost with its medium: it is to be written again.
    void fileTakenBack(qint64 bytes);
    // Bytes of the file under way; 0 when its attempt ended.
    void setCurrent(qint64 bytes) { m_current = bytes; }
    // Time spent waiting for the user (the exchange dialog) does not count for the speed.
    void pause(quint32 nowMs);
    void resume(quint32 nowMs);

    qint64 done() const { return m_written + m_current; }
    qint64 total() const { return m_total; }
    // Done of total in ten-thousandths.
    int permyriad() const;
    // "1.2 GB / 3.4 GB  18.0 MB/s  残り 2分": the speed and the time left once a second of
    // copying has passed.
    QString text(quint32 nowMs) const;

private:
    qint64 activeMs(quint32 nowMs) const;

    qint64 m_total = 0;
    qint64 m_written = 0;
    qint64 m_current = 0;
    quint32 m_start = 0;
    qint64 m_pausedMs = 0;
    quint32 m_pausedAt = 0;
    bool m_paused = false;
};

// The time left as the bar tells it: "残り 45秒", "残り 2分", "残り 1時間05分".
QString TimeLeftText(qint64 ms);
// The bar's tooltip: the medium in use and, when the room of a medium is known, how many
// the run is expected to need.
QString MediaText(int mediumNo, qint64 totalBytes, qint64 bytesPerMedium);
