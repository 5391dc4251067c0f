#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// How a run spans media.
struct SpanRules {
    QString prompt;        // the exchange dialog's text, "%1" the medium number
    bool retryOverwrites;  // the attempt after OK may replace a file there
    bool estimate;         // the caption tells when the next exchange is due
    bool makeRowFolder;    // a new medium gets the folder of the row being copied

    // The copy run: a new medium gets the row's folder; the retry there overwrites.
    static SpanRules CopyRun();
    // The differential copy: each file gets its own folder; nothing on a medium is ever
    // overwritten.
    static SpanRules DiffCopy();
};

inline SpanRules SpanRules::CopyRun()
{
    return {.prompt = QStringLiteral("%1枚目のﾒﾃﾞｨｱを挿入してください"),
            .retryOverwrites = true, .estimate = true, .makeRowFolder = true};
}

inline SpanRules SpanRules::DiffCopy()
{
    return {.prompt = QStringLiteral("追加分 %1枚目のﾒﾃﾞｨｱを挿入してください"),
            .retryOverwrites = false, .estimate = false, .makeRowFolder = false};
}

// A row of the folder list as the run takes it.
struct PlannedRow {
    QByteArray path;              // relative to the source folder: "/", "/a/b/"
    bool checked = false;         // checked exactly: a grayed row is not
    std::optional<qint64> bytes;  // its files' bytes, when the size calculation's are current
};

// What a copy run or a differential copy is to do.
struct RunPlan {
    QByteArray sourceFolder;        // the source folder's bytes, as the label shows them
    QList<PlannedRow> rows;         // the folder list, in its order
    QStringList masks;              // the file masks, in their order
    QString historyFile;            // the copy run's history file, created empty; none when empty
    QString recordFolder;           // where the run leaves its record of the media
    QStringList pickedHistories;    // the differential copy's history files, in the order picked
    SpanRules rules = SpanRules::CopyRun();
    RemovableDrive drive;           // the chosen drive, as its row holds it
    qint64 bytesPerMedium = 0;      // the room of one medium, for the estimate of media; 0: not known
    qint32 mediaWaitMs = 15000;     // how long the run waits after OK for a medium to be mounted
    quint32 startTick = 0;          // the run's start on the port's tick clock
    bool verify = true;             // each copy is read back and compared before it counts
    bool catalogue = true;          // each finished medium gets a catalogue (engine/CatalogueWriter)
};
