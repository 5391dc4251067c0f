// bench_size SRC [STOPDIR]: times the size calculation of the main window over the tree at
// SRC, and how soon the stop item ends a running calculation (over SRC, and over STOPDIR,
// a tree with one very large folder, when given).
//
// Prints:
//   size SECONDS FILES BYTES          the fastest of three runs, after one to warm up
//   stop MILLISECONDS TREE            the slowest answer to the stop item in that tree
#include "app/Forms.h"
#include "dialogs/Prompts.h"
#include "tests/harness/Controls.h"
#include "winglue/LinuxPort.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

namespace {
// The folder dialog answers with the benchmark's tree; an error report ends the run.
class BenchPrompts : public Prompts {
public:
    QString folder;
    QStringList FileDialog(QWidget*, const FileDialogRequest&) override { return {folder}; }
    void Message(QWidget*, const QString& text) override { fail(text); }
    void Error(QWidget*, const QString& text) override { fail(text); }

private:
    static void fail(const QString& text)
    {
        std::fprintf(stderr, "bench_size: %s\n", qPrintable(text));
        std::exit(1);
    }
};

struct Totals {
    qint64 files = 0;
    qint64 bytes = 0;
};

Totals totalsOfRows(TForm1& form)
{
    Totals t;
    const auto* rows = ControlOf<QListWidget>(&form, "CLBFolderList");
    for (int r = 0; r < rows->count(); ++r) {
        if (const TFolderItem* item = static_cast<const FolderRow*>(rows->item(r))->item.get()) {
            t.files += item->FileCount;
            t.bytes += item->TotalBytes;
        }
    }
    return t;
}

void chooseSource(BenchPrompts& prompts, TForm1& form, const QString& folder)
{
    prompts.folder = folder;
    ControlOf<QAction>(&form, "MFFromFolder")->trigger();
}

// Whether the last calculation was stopped, as its status line tells.
bool stopped(TForm1& form)
{
    return ControlOf<QLabel>(&form, "StatusText")->text() == QStringLiteral("計算中止");
}

// Seconds of one complete calculation.
double timeCalculation(TForm1& form)
{
    QElapsedTimer clock;
    clock.start();
    ControlOf<QAction>(&form, "MEFileSize")->trigger();
    const double seconds = clock.nsecsElapsed() / 1e9;
    if (stopped(form)) {
        std::fprintf(stderr, "bench_size: the calculation did not finish\n");
        std::exit(1);
    }
    return seconds;
}

// Milliseconds from the moment the stop item is due (a user's click waiting in the event
// queue) to the end of the calculation.
double stopLatency(TForm1& form, int afterMs)
{
    QTimer stop; // gone with this run, also when the calculation ends before it is due
    stop.setSingleShot(true);
    stop.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stop, &QTimer::timeout, &form, [&form] { ControlOf<QAction>(&form, "MEFileSizeStop")->trigger(); });
    QElapsedTimer clock;
    stop.start(afterMs);
    clock.start();
    ControlOf<QAction>(&form, "MEFileSize")->trigger();
    const double elapsed = clock.nsecsElapsed() / 1e6;
    if (!stopped(form))
        return -1; // finished before the stop was due
    return elapsed - afterMs;
}

double worstStop(TForm1& form, std::initializer_list<int> delays)
{
    double worst = 0;
    for (int delay : delays)
        worst = std::max(worst, stopLatency(form, delay));
    return worst;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_size SRC [STOPDIR]\n");
        return 2;
    }
    QTemporaryDir home;
    LinuxPort port;
    BenchPrompts prompts;
    const QString program = home.filePath(QStringLiteral("brindlemar"));
    const std::unique_ptr<TForm1> Form1 = CreateForms({port, prompts, SettingsFilesOf(program), program});
    Form1->show();
    TForm1& form = *Form1;

    chooseSource(prompts, form, QString::fromLocal8Bit(argv[1]));
    double best = timeCalculation(form); // warms the caches
    for (int i = 0; i < 3; ++i)
        best = std::min(best, timeCalculation(form));
    const Totals totals = totalsOfRows(form);
    std::printf("size %.3f %lld %lld\n", best, static_cast<long long>(totals.files),
                static_cast<long long>(totals.bytes));

    std::printf("stop %.1f %s\n", worstStop(form, {5, 40, 120, 250, 400}), argv[1]);
    if (argc > 2) {
        chooseSource(prompts, form, QString::fromLocal8Bit(argv[2]));
        std::printf("stop %.1f %s\n", worstStop(form, {5, 20, 40, 80}), argv[2]);
    }
    std::fflush(stdout);
    return 0;
}
