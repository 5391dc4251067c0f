#pragma once
// The program's forms for a benchmark: a fixture drive table listing one folder as a
// removable medium, scripted file dialogs, and a clock.
#include "app/Forms.h"
#include "tests/harness/FakeSystem.h"
#include "tests/harness/Controls.h"
#include "tests/harness/ScriptedPrompts.h"
#include "tests/harness/TestPort.h"
#include "winglue/MountTable.h"

#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>

// The file system of a block device mounted at MountPoint, if one is.
inline std::optional<MountEntry> DeviceMountedAt(const QByteArray& mountPoint)
{
    QFile table(QStringLiteral("/proc/self/mountinfo"));
    if (!table.open(QIODevice::ReadOnly))
        return std::nullopt;
    std::optional<MountEntry> found;
    for (const MountEntry& entry : ParseMountInfo(table.readAll())) // the last one is on top
        if (entry.mountPoint == mountPoint)
            found = entry;
    struct stat st;
    if (found && (stat(found->source.constData(), &st) != 0 || !S_ISBLK(st.st_mode)))
        found.reset();
    return found;
}

class BenchForms {
public:
    // Medium: the folder that plays the removable medium; Settings: the settings file text;
    // DataHome: where the records of the media lie (empty: a folder of the benchmark's own).
    BenchForms(const QByteArray& medium, const QByteArray& settings, const QByteArray& dataHome = {})
        : system(dir.path() + QStringLiteral("/system")),
          port(LinuxPortConfig{system.procRoot(), system.sysRoot(), system.devRoot(), QDBusConnection::sessionBus(),
                               QDBusConnection(QStringLiteral("no bus"))})
    {
        // The records of the runs stay with the benchmark, out of the user's data folder.
        qputenv("XDG_DATA_HOME", dataHome.isEmpty() ? QFile::encodeName(dir.path() + QStringLiteral("/share")) : dataHome);
        struct stat st;
        stat(medium.constData(), &st);
        // A file system of a block device mounted there (the copy's medium) is listed as it is,
        // so that the port mounts it afresh to prove it; a folder stays as it is.
        const std::optional<MountEntry> mounted = DeviceMountedAt(medium);
        const QByteArray device = mounted ? mounted->source.mid(mounted->source.lastIndexOf('/') + 1) : QByteArray("sdb1");
        system.addUsbStick(device, "usb1/1-1", medium, st.st_dev);
        if (mounted) {
            system.removeMount(mounted->source);
            system.addMount(medium, mounted->source, mounted->fsType, st.st_dev);
        } else {
            port.remount = TestPort::LeftMounted;
        }
        QFile ini(dir.path() + QStringLiteral("/brindlemar.INI"));
        ini.open(QIODevice::WriteOnly);
        ini.write(settings);
        ini.close();
        const QString program = dir.path() + QStringLiteral("/brindlemar");
        window = CreateForms({port, prompts, SettingsFilesOf(program), program});
        window->show();
        auto* drives = ControlOf<QComboBox>(window.get(), "CBCopyTo");
        drives->setCurrentIndex(0);
        emit drives->activated(0);
    }

    // Chooses Folder through the File menu; its rows are all in when it returns.
    void chooseSource(const QString& folder)
    {
        prompts.answer(folder);
        choose(ControlOf<QAction>(window.get(), "MFFromFolder"));
    }
    // Chooses Item; a command it starts (a copy run, a differential copy, a folder walk) has
    // ended when it returns.
    void choose(QAction* item)
    {
        item->trigger();
        while (window->IsBusy())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Seconds that choosing Item takes.
    double time(QAction* item)
    {
        QElapsedTimer clock;
        clock.start();
        choose(item);
        return clock.nsecsElapsed() / 1e9;
    }

    QTemporaryDir dir;
    FakeSystem system;
    TestPort port;
    ScriptedPrompts prompts;
    std::unique_ptr<TForm1> window;
};
