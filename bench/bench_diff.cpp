// bench_diff SRC HISTORY MEDIUM: the differential copy of SRC against HISTORY onto the empty
// folder MEDIUM. Prints the seconds it took ("seconds S"), the longest time the window's
// event loop did not run meanwhile ("stall MS") and the peak resident memory the command
// added ("memory MB"). Fails when anything was copied, since HISTORY records every file of
// SRC.
#include "bench/BenchForms.h"
#include "bench/ProcessMemory.h"
#include "tests/harness/Controls.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 4)
        return 2;
    BenchForms forms(argv[3], "[Program]\r\nLogFolder=/tmp/\r\n");
    forms.chooseSource(QString::fromLocal8Bit(argv[1]));
    forms.prompts.answer(QString::fromLocal8Bit(argv[2]));

    // A timer that fires whenever the event loop runs: the longest gap between two turns.
    QElapsedTimer sinceTurn;
    qint64 stallNs = 0;
    QTimer turns;
    turns.setInterval(0);
    QObject::connect(&turns, &QTimer::timeout, [&] {
        stallNs = std::max(stallNs, sinceTurn.nsecsElapsed());
        sinceTurn.start();
    });
    turns.start();
    QCoreApplication::processEvents();

    resetPeakMemory();
    const long residentBefore = statusKiB("VmRSS");
    sinceTurn.start();
    const double seconds = forms.time(ControlOf<QAction>(forms.window.get(), "MRDiffCopy"));
    stallNs = std::max(stallNs, sinceTurn.nsecsElapsed());
    const long peak = statusKiB("VmHWM");

    const bool nothingCopied = QDir(QFile::decodeName(argv[3])).isEmpty() && forms.prompts.errors.isEmpty();
    std::printf("seconds %.3f\nstall %.0f\nmemory %.1f\n", seconds, stallNs / 1e6,
                (peak - residentBefore) / 1024.0);
    if (!nothingCopied)
        std::fprintf(stderr, "bench_diff: files were copied or an error was reported: %s\n",
                     qPrintable(forms.prompts.errors.join(QLatin1Char(' '))));
    return nothingCopied ? 0 : 1;
}
