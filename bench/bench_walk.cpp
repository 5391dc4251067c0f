// bench_walk TREE [RUNS]: chooses TREE as the source folder through the main window's File
// menu (offscreen) RUNS times after one warm-up, and prints the fastest time from the menu
// command to the painted list, the resident memory the list added, and the longest stall of
// the window's message loop while the list was built.
#include "app/Forms.h"
#include "bench/StallClock.h"
#include "dialogs/Prompts.h"
#include "winglue/LinuxPort.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>
#include <cstdio>

namespace {
// Answers every file dialog with the one folder.
class FolderAnswer : public Prompts {
public:
    explicit FolderAnswer(QString folder) : m_folder(std::move(folder)) {}
    QStringList FileDialog(QWidget*, const FileDialogRequest&) override { return {m_folder}; }
    // Prints the report and returns, so the run goes on to its row count check.
    void Error(QWidget*, const QString& text) override
    {
        std::fprintf(stderr, "error: %s\n", qPrintable(text));
    }

private:
    QString m_folder;
};

long residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

template <class Control> Control* control(QObject* form, const char* name)
{
    auto* found = form->findChild<Control*>(QLatin1String(name));
    if (!found)
        qFatal("no control %s", name);
    return found;
}
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_walk TREE [RUNS]\n");
        return 2;
    }
    const QString tree = QFile::decodeName(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;

    QTemporaryDir dir;
    LinuxPort port;
    FolderAnswer prompts(tree);
    const QString program = dir.path() + QStringLiteral("/brindlemar");
    const std::unique_ptr<TForm1> Form1 = CreateForms({port, prompts, SettingsFilesOf(program), program});
    Form1->show();
    QCoreApplication::processEvents();
    auto* list = control<QListWidget>(Form1.get(), "CLBFolderList");
    // The File menu is usable again once the list is built.
    QAction* fileMenu = control<QMenu>(Form1.get(), "MFile")->menuAction();

    StallClock stall;
    double longestStall = 0;
    auto chooseSource = [&] {
        QElapsedTimer clock;
        clock.start();
        stall.start();
        control<QAction>(Form1.get(), "MFFromFolder")->trigger();
        while (!fileMenu->isEnabled())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        list->repaint();
        QCoreApplication::processEvents();
        const double seconds = clock.nsecsElapsed() / 1e9;
        stall.stop();
        longestStall = std::max(longestStall, stall.longestMs());
        return seconds;
    };

    const long before = residentKiB();
    chooseSource(); // warm-up: caches, and the first list
    const long after = residentKiB();
    const int rows = list->count();
    double best = 0;
    for (int i = 0; i < runs; ++i) {
        const double t = chooseSource();
        if (i == 0 || t < best)
            best = t;
    }
    if (list->count() != rows) {
        std::fprintf(stderr, "row count changed: %d then %d\n", rows, list->count());
        return 1;
    }
    std::printf("rows %d\n", rows);
    std::printf("memory %.1f MB\n", (after - before) / 1024.0);
    std::printf("seconds %.4f\n", best);
    std::printf("stall %.0f\n", longestStall);
    return 0;
}
