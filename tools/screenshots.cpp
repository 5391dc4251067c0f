// Makes the screenshots that the metainfo and the README show: the main window with a source
// folder, its rows and their sizes, and the media exchange dialog over it when a copy run has
// filled the medium. The real forms are staged as the tests stage them, with a fixture drive
// table; the source folder and the medium are tmpfs file systems in a private mount namespace,
// mounted where a desktop has them (/home/ann/写真, /media/ann/USB_STICK), so the window shows
// the paths a user's would. Run under an X server (scripts/screenshots starts Xvfb):
//   brindlemar_screenshots OUTPUT-FOLDER
#include "app/Forms.h"
#include "tests/harness/FakeSystem.h"
#include "tests/harness/Media.h"
#include "tests/harness/ModalAnswerer.h"
#include "tests/harness/ScriptedPrompts.h"
#include "tests/harness/TestPort.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRandomGenerator>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <optional>

namespace {
const QString kSource = QStringLiteral("/home/ann/写真");
const QString kStick = QStringLiteral("/media/ann/USB_STICK");
constexpr qint64 kStickKiB = 64 * 1024;

// The photos of the source folder: folder, count, and the size of each in KiB.
struct Photos {
    const char* folder;
    int count;
    int sizeKiB;
};
const Photos kPhotos[] = {
    {"2023/夏休み", 6, 3400}, {"2023/年賀状", 2, 1200}, {"2024/運動会", 8, 3600},
    {"2024/旅行/京都", 5, 3900}, {"2024/旅行/北海道", 6, 3700}, {"スキャン", 3, 900},
};

void fail(const char* what)
{
    std::fprintf(stderr, "brindlemar_screenshots: %s\n", what);
    std::exit(1);
}

// Lets the window system map and paint what was shown.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(400, &loop, &QEventLoop::quit);
    loop.exec();
}

void makePhotos()
{
    int number = 101;
    for (const Photos& p : kPhotos) {
        const QString folder = kSource + QLatin1Char('/') + QString::fromUtf8(p.folder);
        if (!QDir().mkpath(folder))
            fail("cannot make the source folders");
        for (int i = 0; i < p.count; ++i) {
            const bool scan = QByteArray(p.folder) == "スキャン";
            QFile file(folder + (scan ? QStringLiteral("/SCAN_%1.PDF") : QStringLiteral("/IMG_%1.JPG"))
                                    .arg(number++, 4, 10, QLatin1Char('0')));
            QByteArray data(p.sizeKiB * 1024 + i * 7919, 0);
            QRandomGenerator(number).fillRange(reinterpret_cast<quint32*>(data.data()), data.size() / 4);
            if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                fail("cannot write the source files");
        }
    }
}

// Chooses a menu item as a user does: its menu opens first (the Run menu enables its items then).
// A command it starts (a copy run, a folder walk, a size calculation) has ended when it returns.
void choose(TForm1& form, const char* name)
{
    auto* item = form.findChild<QAction*>(QLatin1String(name));
    for (QMenu* m : form.menuBar()->findChildren<QMenu*>())
        if (m->actions().contains(item)) {
            emit m->aboutToShow();
            emit m->aboutToHide();
        }
    item->trigger();
    while (form.IsBusy())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// What the screen shows of Area.
QImage grab(const QRect& area)
{
    return QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

struct Shots {
    QImage mainWindow;
    QImage exchangeDialog;
};

Shots stage()
{
    // Where a desktop mounts them, hiding only for this program what lies there.
    TestMedium home(QStringLiteral("/home"), 256 * 1024);
    TestMedium media(QStringLiteral("/media"), 1024);
    TestMedium stick(kStick, kStickKiB);
    if (!home.mounted() || !media.mounted() || !stick.mounted())
        fail("cannot mount the source folder and the medium");
    makePhotos();

    QTemporaryDir dir;
    FakeSystem system(dir.path() + QStringLiteral("/system"));
    system.addUsbStick("sdb1", "usb1/1-1", QFile::encodeName(kStick), stick.device());
    system.addDiskLink("by-label", "USB_STICK", "sdb1"); // the desktop mounts it under its label
    const QDBusConnection noBus(QStringLiteral("no bus"));
    TestPort port(LinuxPortConfig{system.procRoot(), system.sysRoot(), system.devRoot(), noBus, noBus});
    ScriptedPrompts prompts;
    ModalAnswerer modals;
    QFile ini(dir.path() + QStringLiteral("/brindlemar.INI"));
    if (!ini.open(QIODevice::WriteOnly)
        || ini.write("[Program]\r\nFolderSort=1\r\n[Position]\r\nLeft=0\r\nTop=0\r\nWidth=600\r\nHeight=380\r\n") < 0)
        fail("cannot write the settings file");
    ini.close();
    const QString program = dir.path() + QStringLiteral("/brindlemar");
    const std::unique_ptr<TForm1> Form1 = CreateForms({port, prompts, SettingsFilesOf(program), program});
    Form1->show();

    prompts.answer(kSource);
    choose(*Form1, "MFFromFolder");
    auto* drives = Form1->findChild<QComboBox*>(QStringLiteral("CBCopyTo"));
    drives->setCurrentIndex(0);
    emit drives->activated(0);
    auto* rows = Form1->findChild<QListWidget*>(QStringLiteral("CLBFolderList"));
    for (QListWidgetItem* row : rows->findItems(QStringLiteral("/スキャン/"), Qt::MatchExactly))
        row->setCheckState(Qt::Unchecked);
    choose(*Form1, "MEFileSize");
    settle();

    Shots shots;
    shots.mainWindow = grab(Form1->frameGeometry());
    // The copy fills the medium and asks for the next one; the run is aborted there.
    modals.answer(QStringLiteral("BAbort"), [&](QDialog* dialog) {
        settle();
        shots.exchangeDialog = grab(Form1->frameGeometry().united(dialog->frameGeometry()));
    });
    choose(*Form1, "MRCopy");
    if (modals.shown() != 1 || modals.unexpected() != 0)
        fail("the exchange dialog was not shown once");
    return shots;
}
}

int main(int argc, char** argv)
{
    if (!TestMedium::EnterPrivateMounts())
        fail("cannot enter a private mount namespace");
    QApplication app(argc, argv);
    if (argc != 2)
        fail("usage: brindlemar_screenshots OUTPUT-FOLDER");
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        fail("needs an X server (QT_QPA_PLATFORM=xcb)");
    const QString out = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    const Shots shots = stage(); // saved after the mounts are gone: they may hide the folder
    if (!QDir().mkpath(out) || !shots.mainWindow.save(out + QStringLiteral("/main-window.png"))
        || !shots.exchangeDialog.save(out + QStringLiteral("/exchange-dialog.png")))
        fail("cannot write the screenshots");
    return 0;
}
