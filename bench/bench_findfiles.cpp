// bench_findfiles DIR [RUNS]: FindFiles over DIR with three masks that all match, three calls
// on one list as a copy run makes them, with a per-entry procedure that lets the event loop
// run every 20 ms; prints the fastest of RUNS runs after one warm-up.
#include "support/FileDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_findfiles DIR [RUNS]\n");
        return 2;
    }
    QByteArray folder = argv[1];
    if (!folder.endsWith('/'))
        folder += '/';
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QStringList masks{QStringLiteral("*.*"), QStringLiteral("*.DAT"), QStringLiteral("file_*")};

    QElapsedTimer pumpClock;
    pumpClock.start();
    qint64 lastPump = 0;
    qint64 entries = 0;
    const EntryProc pump = [&](const QByteArray&) {
        ++entries;
        const qint64 now = pumpClock.elapsed();
        if (now - lastPump < 20)
            return;
        lastPump = now;
        QCoreApplication::processEvents();
    };

    double best = 0;
    qsizetype found = 0;
    for (int i = 0; i <= runs; ++i) {
        QElapsedTimer clock;
        clock.start();
        FileList list;
        for (const QString& mask : masks)
            if (!FindFiles(folder, "", mask, kFileSelection, list, pump))
                qFatal("cannot read %s", folder.constData());
        const double t = clock.nsecsElapsed() / 1e9;
        found = list.size();
        if (i == 1 || (i > 1 && t < best))
            best = t;
    }
    std::printf("files %lld, entries seen %lld\n", static_cast<long long>(found),
                static_cast<long long>(entries / (runs + 1)));
    std::printf("seconds %.4f\n", best);
    return 0;
}
