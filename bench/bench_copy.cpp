// bench_copy SRC MEDIUM: the copy run of SRC onto the empty MEDIUM (with a history file),
// then a flush of MEDIUM's file system, as `cp -r && sync -f` ends. Prints the seconds both
// took and the longest stall of the message loop during the copy run in milliseconds.
#include "bench/BenchForms.h"
#include "bench/StallClock.h"
#include "tests/harness/FormState.h"

#include <QApplication>
#include <QDirIterator>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    const QByteArray medium = argv[2];
    BenchForms forms(medium, "[Program]\r\nLogFolder=/tmp/\r\n");
    forms.chooseSource(QString::fromLocal8Bit(argv[1]));
    const QString log = forms.dir.path() + QStringLiteral("/copy.log");
    forms.prompts.answer(log);

    StallClock stalls;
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
    std::printf("%.3f %.1f\n", seconds, stalls.longestMs());
    std::fprintf(stderr, "%d files on the medium, %d exchange dialogs, copy run %.3f s, flush after it %.3f s\n",
                 files, FormState(*forms.window).FMediaNo - 1, copySeconds, seconds - copySeconds);
    for (const QString& text : forms.prompts.messages + forms.prompts.errors)
        std::fprintf(stderr, "reported: %s\n", qPrintable(text));
    const bool clean = flushed && FormState(*forms.window).FMediaNo == 1 && files > 0 && forms.prompts.messages.isEmpty()
        && forms.prompts.errors.isEmpty() && forms.prompts.unexpected == 0;
    return clean ? 0 : 1;
}
