#pragma once
#include "engine/JobHost.h"
#include "winglue/Port.h"

#include <QByteArrayList>
#include <QString>
#include <QStringList>
#include <optional>

// The check of a medium: every file its catalogues list (with none there, what the PC's
// records name for its UUID) read from the device past the page cache and compared by size
// and hash, after a fresh mount where one can be had. Run as a job (engine/JobRun) by the
// window, and by `brindlemar --check` in the terminal.

struct CheckPlan {
    QByteArray mountPoint;               // where the medium is mounted
    std::optional<RemovableDrive> drive; // its drive as the port lists it: remounted first
    QString recordFolder;                // the PC's records of the media
};

struct CheckResult {
    QByteArray mountPoint;                 // where it was read (a remount may move it)
    std::optional<RemountOutcome> remount; // none: not a removable drive the port lists
    bool fromCatalogues = false;           // else from the PC's records
    int runs = 0;                          // the catalogues, or the runs of the records
    int damagedLines = 0;                  // catalogue lines too damaged to name a file, or
                                           // naming one off the medium ("..", absolute)
    qint64 whole = 0;
    qint64 sizeOnly = 0;                   // of the whole: no hash recorded, the size compared
    QByteArrayList damaged;                // of another size or other bytes, or unreadable
    QByteArrayList missing;
    qint64 unlisted = 0;                   // files no catalogue lists
    quint64 bytesRead = 0;
    bool stopped = false;
    QStringList recordsNoted;              // the records the result was added to
};

// Checks the medium of Plan; the status line tells the progress with speed and time left.
CheckResult CheckMedium(Port& port, const CheckPlan& plan, JobHost& host);
// 0 when every file is whole; 1 when one is damaged or missing, a catalogue's line is
// damaged, the check was stopped or the medium could not be mounted again; 2 when there was
// nothing to check against.
int CheckExitStatus(const CheckResult& result);
// What the check found, for the user.
QString CheckReport(const CheckResult& result);
