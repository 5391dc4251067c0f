#pragma once
#include <QString>
#include <QtGlobal>

// What a copy run or differential copy did, and the desktop notification that tells it.

struct RunTally {
    explicit RunTally(quint32 start = 0) : startTick(start) {}

    quint32 startTick;     // the run's start, on the port's tick clock
    qint64 files = 0;      // files copied
    qint64 bytes = 0;      // their bytes
    qint64 verified = 0;   // of them, those on media proven through a fresh mount
    int media = 0;         // media that received a file
    bool verifying = false; // the run read its copies back

    // One file of Size bytes copied onto medium number Medium (numbers only grow in a run),
    // read back and found the same when Verified.
    void addCopied(qint64 size, int medium, bool verified = false);

private:
    int m_lastMedium = 0;
};

// Bytes in the largest binary unit (1 KB = 1024 bytes) that keeps the number below 1000,
// with one decimal below 100: "512 ﾊﾞｲﾄ", "1.5 KB", "12.3 MB", "123 MB", "1.0 GB".
QString ReadableBytes(qint64 bytes);
// A time taken, to the second: "45秒", "2分05秒", "1時間02分".
QString ReadableDuration(qint64 ms);
// The one word for a copy read back and found the same ("照合済み"), and for one that was not
// ("未照合"), wherever the user reads it.
QString VerifiedWord(bool verified);
// The notification's summary: the end of a copy run, or of a differential copy; of one the
// user aborted, or that left Missing files on no medium, it says so.
QString EndNoticeSummary(bool differential, bool aborted = false, qint64 missing = 0);
// Its body: files and bytes copied, media used, the time taken, files skipped, and how many
// files were proven on their media and how many not.
QString EndNoticeBody(const RunTally& tally, qint64 elapsedMs, qint64 skipped);
// The status line that a run leaves until the next command: whether it ended or was
// aborted, files and bytes copied, media used, files skipped and read back.
QString RunStatusLine(const RunTally& tally, bool differential, bool aborted, qint64 skipped);
