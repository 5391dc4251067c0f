// bench_copy SRC MEDIUM [verify|noverify]: the copy run of SRC onto the empty MEDIUM (with a
// history file), copies read back or not (the setting VerifyCopies; read back when not told),
// then a flush of MEDIUM's file system, as `cp -r && sync -f` ends. Prints the seconds both
// took, the longest stall of the message loop during the copy run in milliseconds and the
// peak resident memory the run added in MB.
#include "bench/BenchForms.h"
#include "bench/ProcessMemory.h"
#include "bench/StallClock.h"
#include "engine/MediaRecordReader.h"
#include "support/ProgramFiles.h"

#include <QApplication>
#include <QDirIterator>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3 && argc != 4)
        return 2;
    const QByteArray medium = argv[2];
    const bool verify = argc < 4 || qstrcmp(argv[3], "noverify") != 0;
    BenchForms forms(medium, QByteArray("[Program]\r\nLogFolder=/tmp/\r\nVerifyCopies=") + (verify ? "1" : "0") + "\r\n");
    forms.chooseSource(QString::fromLocal8Bit(argv[1]));
    const QString log = forms.dir.path() + QStringLiteral("/copy.log");
    forms.prompts.answer(log);

    StallClock stalls;
    resetPeakMemory();
    const long residentBefore = statusKiB("VmRSS");
    QElapsedTimer clock;
    clock.start();
    stalls.start();
    forms.choose(ControlOf<QAction>(forms.window.get(), "MRCopy"));
    stalls.stop();
    const double copySeconds = clock.nsecsElapsed() / 1e9;
    // Whatever the run left unflushed counts in its time.
    const int fd = open(medium.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = fd >= 0 && syncfs(fd) == 0;
    if (fd >= 0)
        close(fd);
    const double seconds = clock.nsecsElapsed() / 1e9;

    int files = 0;
    for (QDirIterator it(QFile::decodeName(medium), QDir::Files, QDirIterator::Subdirectories); it.hasNext(); it.next())
        ++files;
    const long peak = statusKiB("VmHWM");
    // The media the run used, as its record tells them.
    const QList<RecordedRun> runs = ReadMediaRecords(MediaRecordFolder());
    const int media = runs.isEmpty() ? 0 : int(runs.first().media.size());
    std::printf("%.3f %.1f %.1f\n", seconds, stalls.longestMs(), (peak - residentBefore) / 1024.0);
    std::fprintf(stderr, "%d files on the medium, %d exchange dialogs, copy run %.3f s, flush after it %.3f s\n",
                 files, media - 1, copySeconds, seconds - copySeconds);
    for (const QString& text : forms.prompts.messages + forms.prompts.errors)
        std::fprintf(stderr, "reported: %s\n", qPrintable(text));
    const bool clean = flushed && media == 1 && files > 0 && forms.prompts.messages.isEmpty()
        && forms.prompts.errors.isEmpty() && forms.prompts.unexpected == 0;
    return clean ? 0 : 1;
}
