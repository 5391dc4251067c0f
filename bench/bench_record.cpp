// bench_record DATA_HOME TEXT: opens the record window through the File menu of the main
// window (offscreen) with the records in DATA_HOME/brindlemar, then types TEXT into its
// filter. Prints the seconds from the menu item to the newest run shown ("open S"), from the
// text to the first file found shown ("filter S"), the longest time the window's event loop
// did not run meanwhile ("stall MS") and the whole process's peak resident memory
// ("memory MB").
#include "bench/BenchForms.h"
#include "bench/ProcessMemory.h"
#include "bench/StallClock.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>
#include <cstdio>

namespace {
// Whether the tree shows a file: a row below a medium's row.
bool showsAFile(const QAbstractItemModel* model)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex run = model->index(r, 0);
        for (int m = 0; m < model->rowCount(run); ++m)
            if (model->rowCount(model->index(m, 0, run)) > 0)
                return true;
    }
    return false;
}

// Whether the window is reading.
bool reading(const QDialog* dialog)
{
    const auto* state = dialog->findChild<QLabel*>(QStringLiteral("LState"));
    return state && state->text() == QStringLiteral("読み込み中…");
}
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QTemporaryDir medium;
    BenchForms forms(QFile::encodeName(medium.path()), "[Program]\r\nLogFolder=/tmp/\r\n", argv[1]);
    const QString text = QString::fromLocal8Bit(argv[2]);

    enum class Step { Opening, Reading, Filtering, Done } step = Step::Opening;
    QElapsedTimer clock;
    double openSeconds = -1, filterSeconds = -1;
    QTimer watch;
    watch.setTimerType(Qt::PreciseTimer);
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        const auto* tree = dialog->findChild<QTreeView*>(QStringLiteral("TVRecord"));
        switch (step) {
        case Step::Opening:
            if (tree->model()->rowCount() == 0)
                return;
            openSeconds = clock.nsecsElapsed() / 1e9;
            step = Step::Reading;
            return;
        case Step::Reading:
            if (reading(dialog))
                return;
            step = Step::Filtering;
            clock.start();
            dialog->findChild<QLineEdit*>(QStringLiteral("EFilter"))->setText(text);
            return;
        case Step::Filtering:
            if (!showsAFile(tree->model()))
                return;
            filterSeconds = clock.nsecsElapsed() / 1e9;
            step = Step::Done;
            return;
        case Step::Done:
            if (reading(dialog))
                return;
            watch.stop();
            dialog->findChild<QPushButton*>(QStringLiteral("BClose"))->click();
            return;
        }
    });
    StallClock stalls;
    watch.start();
    stalls.start();
    clock.start();
    forms.choose(ControlOf<QAction>(forms.window.get(), "MFRecord"));
    stalls.stop();
    std::printf("open %.3f\nfilter %.3f\nstall %.0f\nmemory %.1f\n", openSeconds, filterSeconds, stalls.longestMs(),
                statusKiB("VmHWM") / 1024.0);
    return openSeconds >= 0 && filterSeconds >= 0 ? 0 : 1;
}
