/*
 * Counts a copy run in bytes and turns the counts into the bar's position and text. start clears
 * everything; after it, the bytes of finished files and of the file under way add up to what is
 * done. Giving up a file shrinks the total, so the readers hold the done bytes to it. Time comes
 * from the caller as 32-bit ticks, and pauses are taken out before a speed is worked out.
 */
#include "support/RunProgress.h"
#include "support/RunSummary.h"

#include <algorithm>
#include <limits>

namespace {
// A * B / C rounded down, for A, B >= 0 and C > 0, in 128 bits; held to the largest qint64.
qint64 mulDiv(qint64 a, qint64 b, qint64 c)
{
    const unsigned __int128 result = static_cast<unsigned __int128>(a) * static_cast<unsigned __int128>(b)
        / static_cast<unsigned __int128>(c);
    constexpr qint64 most = std::numeric_limits<qint64>::max();
    return result > static_cast<unsigned __int128>(most) ? most : static_cast<qint64>(result);
}

// A / B rounded up, for A >= 0 and B > 0.
qint64 divideUp(qint64 a, qint64 b)
{
    return a / b + (a % b != 0);
}
}

void RunProgress::start(qint64 totalBytes, quint32 nowMs)
{
    *this = RunProgress();
    m_total = totalBytes;
    m_start = nowMs;
}

void RunProgress::fileWritten(qint64 bytes)
{
    m_written += bytes;
    m_current = 0;
}

void RunProgress::fileGivenUp(qint64 bytes)
{
    m_total = std::max<qint64>(m_total - bytes, 0);
    m_current = 0;
}

void RunProgress::fileTakenBack(qint64 bytes)
{
    // The total stays, since the file is still to be copied again.
    m_written = std::max<qint64>(m_written - bytes, 0);
}

void RunProgress::pause(quint32 nowMs)
{
    // A second pause keeps the first tick, so no waiting time is lost.
    if (m_paused)
        return;
    m_paused = true;
    m_pausedAt = nowMs;
}

void RunProgress::resume(quint32 nowMs)
{
    if (!m_paused)
        return;
    m_paused = false;
    m_pausedMs += quint32(nowMs - m_pausedAt);
}

qint64 RunProgress::activeMs(quint32 nowMs) const
{
    const quint32 end = m_paused ? m_pausedAt : nowMs;
    // Unsigned subtraction survives the wrap of the tick counter: start 4294967000 and now 500
    // give 796 ms.
    return std::max<qint64>(qint64(quint32(end - m_start)) - m_pausedMs, 0);
}

int RunProgress::permyriad() const
{
    if (m_total <= 0)
        return 0;
    return int(mulDiv(std::clamp<qint64>(done(), 0, m_total), 10000, m_total));
}

QString RunProgress::text(quint32 nowMs) const
{
    const qint64 shown = std::min(done(), m_total);
    QString text = ReadableBytes(shown) + QStringLiteral(" / ") + ReadableBytes(m_total);
    const qint64 ms = activeMs(nowMs);
    if (ms >= 1000 && shown > 0) {
        // 3000 of 12000 bytes in 2000 ms give 1500 a second, and the 9000 left then take 6000 ms.
        const qint64 perSecond = mulDiv(shown, 1000, ms);
        text += QStringLiteral("  ") + ReadableBytes(perSecond) + QStringLiteral("/s");
        // A slow start can round the speed down to 0, which must not become the divisor.
        if (perSecond > 0)
            text += QStringLiteral("  ") + TimeLeftText(mulDiv(m_total - shown, 1000, perSecond));
    }
    return text;
}

QString TimeLeftText(qint64 ms)
{
    // Seconds and minutes are both rounded up, so 59001 ms becomes 60 seconds and reads as 1
    // minute.
    const qint64 seconds = divideUp(std::max<qint64>(ms, 0), 1000);
    if (seconds < 60)
        return QStringLiteral("残り %1秒").arg(seconds);
    const qint64 minutes = divideUp(seconds, 60);
    if (minutes < 60)
        return QStringLiteral("残り %1分").arg(minutes);
    return QStringLiteral("残り %1時間%2分").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString MediaText(int mediumNo, qint64 totalBytes, qint64 bytesPerMedium)
{
    QString text = QStringLiteral("%1枚目のﾒﾃﾞｨｱ").arg(mediumNo);
    if (bytesPerMedium > 0) {
        // The status summary's estimate: the whole medium's room, files not packed.
        const qint64 media = std::max<qint64>(totalBytes / bytesPerMedium + 1, mediumNo);
        text += QStringLiteral(" (全 %1 枚の見込み)").arg(media);
    }
    return text;
}
