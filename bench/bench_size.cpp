// bench_size SRC [STOPDIR]: times the size calculation of the main window over the tree at
// SRC, how long the window's message loop stalls meanwhile, and how soon the stop item ends
// a running calculation (over SRC, and over STOPDIR, a tree with one very large folder, when
// given). The window is driven through its menu items and read from its status line.
//
// Prints:
//   size SECONDS FILES BYTES          the fastest of three runs, after one to warm up
//   stall MILLISECONDS                the longest stall of the message loop in those runs
//   stop MILLISECONDS TREE            the slowest answer to the stop item in that tree
#include "app/Forms.h"
#include "bench/StallClock.h"
#include "dialogs/Prompts.h"
#include "winglue/LinuxPort.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QRegularExpression>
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

template <class Control> Control* control(QObject* form, const char* name)
{
    auto* found = form->findChild<Control*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}

class Window {
public:
    explicit Window(TForm1& form) : m_form(form) {}

    QString status() const { return control<QLabel>(&m_form, "StatusText")->text(); }
    void trigger(const char* item) { control<QAction>(&m_form, item)->trigger(); }
    // Lets the loop run until the command under way has ended: the File menu is usable again.
    void awaitIdle()
    {
        QAction* fileMenu = control<QMenu>(&m_form, "MFile")->menuAction();
        while (!fileMenu->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Chooses Folder as the source folder: every row checked, no sizes known.
    void chooseSource(BenchPrompts& prompts, const QString& folder)
    {
        prompts.folder = folder;
        trigger("MFFromFolder");
        awaitIdle();
    }

private:
    TForm1& m_form;
};

struct Totals {
    qint64 files = -1;
    qint64 bytes = -1;
};

// The summary on the status line: "N ﾌｧｲﾙ B ﾊﾞｲﾄ", the numbers with commas.
Totals totalsShown(const QString& status)
{
    static const QRegularExpression summary(QStringLiteral("^([\\d,]+) ﾌｧｲﾙ ([\\d,]+) ﾊﾞｲﾄ"));
    const QRegularExpressionMatch match = summary.match(status);
    if (!match.hasMatch())
        return {};
    return {match.captured(1).remove(u',').toLongLong(), match.captured(2).remove(u',').toLongLong()};
}

// Seconds of one complete calculation over freshly chosen rows.
double timeCalculation(Window& window, BenchPrompts& prompts, const QString& tree, StallClock& stall,
                       double* longestStall)
{
    window.chooseSource(prompts, tree);
    QElapsedTimer clock;
    clock.start();
    stall.start();
    window.trigger("MEFileSize");
    window.awaitIdle();
    const double seconds = clock.nsecsElapsed() / 1e9;
    stall.stop();
    *longestStall = std::max(*longestStall, stall.longestMs());
    if (totalsShown(window.status()).files < 0) {
        std::fprintf(stderr, "bench_size: the calculation did not finish: %s\n", qPrintable(window.status()));
        std::exit(1);
    }
    return seconds;
}

// Milliseconds from the moment the stop item is due (a user's click waiting in the event
// queue) to the end of the calculation.
double stopLatency(Window& window, int afterMs)
{
    QElapsedTimer clock;
    bool stopped = false;
    QTimer stop; // gone with this run, also when the calculation ends before it is due
    stop.setSingleShot(true);
    stop.setTimerType(Qt::PreciseTimer);
    QObject::connect(&stop, &QTimer::timeout, [&] {
        stopped = true;
        window.trigger("MEFileSizeStop");
    });
    stop.start(afterMs);
    clock.start();
    window.trigger("MEFileSize");
    window.awaitIdle();
    const double endedMs = clock.nsecsElapsed() / 1e6;
    if (window.status() != QStringLiteral("計算中止") || !stopped)
        return -1; // finished before the stop was due
    return endedMs - afterMs; // the timer's own lateness counts against the window
}

// The slowest of stops at Delays, each in a calculation over freshly chosen rows.
double worstStop(Window& window, BenchPrompts& prompts, const QString& tree, std::initializer_list<int> delays)
{
    double worst = 0;
    for (int delay : delays) {
        window.chooseSource(prompts, tree);
        worst = std::max(worst, stopLatency(window, delay));
    }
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
    Window window(*Form1);

    const QString tree = QString::fromLocal8Bit(argv[1]);
    StallClock stall;
    double longestStall = 0;
    double best = timeCalculation(window, prompts, tree, stall, &longestStall); // warms the caches
    for (int i = 0; i < 3; ++i)
        best = std::min(best, timeCalculation(window, prompts, tree, stall, &longestStall));
    const Totals totals = totalsShown(window.status());
    std::printf("size %.3f %lld %lld\n", best, static_cast<long long>(totals.files),
                static_cast<long long>(totals.bytes));
    std::printf("stall %.0f\n", longestStall);

    std::printf("stop %.1f %s\n", worstStop(window, prompts, tree, {5, 40, 120, 250, 400}), argv[1]);
    if (argc > 2)
        std::printf("stop %.1f %s\n", worstStop(window, prompts, QString::fromLocal8Bit(argv[2]), {5, 20, 40, 80}),
                    argv[2]);
    std::fflush(stdout);
    return 0;
}
