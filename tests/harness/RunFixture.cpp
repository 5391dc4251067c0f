/*
 * Builds the surroundings of a run in a temporary folder, makes plans from what stands there and
 * executes them against the scripted host. Folders and media come first: plan() takes its rows
 * from the folders below src and its drive from the first medium, both as they are at that moment.
 * One port and one host serve all runs of a fixture, so what they record adds up from run to run.
 */
#include "tests/harness/RunFixture.h"
#include "engine/CopyRun.h"
#include "engine/SkipReport.h"
#include "support/FileDir.h"
#include "tests/harness/FolderTree.h"

#include <QDir>
#include <QFile>

RunFixture::RunFixture() : RunFixture(QDBusConnection(QStringLiteral("no bus")), Drives::Fixture) {}

// Members are initialised in the order of their declaration: the folder, then the system in it,
// then the port, which takes its roots from that system.
RunFixture::RunFixture(const QDBusConnection& bus, Drives drives)
    : system(m_dir.path() + QStringLiteral("/system")),
      port(drives == Drives::Fixture ? LinuxPortConfig{system.procRoot(), system.sysRoot(), system.devRoot(), bus, bus}
                                     : LinuxPortConfig{QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"), bus, bus})
{
    if (drives == Drives::Fixture)
        port.remount = TestPort::LeftMounted;
    QDir().mkpath(dir() + QStringLiteral("/src"));
    // Opening a file makes no folders, so this one has to stand before plan() creates the history
    // file.
    QDir().mkpath(dir() + QStringLiteral("/logs"));
}

RunFixture::~RunFixture()
{
    // The media go while the port and the folder they are mounted in still stand.
    m_media.clear();
}

QByteArray RunFixture::path(const QString& relative) const
{
    return QFile::encodeName(dir() + QLatin1Char('/') + relative);
}

QByteArray RunFixture::writeFile(const QString& relative, const QByteArray& content)
{
    return FolderTree(QFile::encodeName(dir())).file(QFile::encodeName(relative), content);
}

TestMedium& RunFixture::addMedium(const QString& name, qint64 sizeKiB, TestMedium::Kind kind)
{
    return addMedium(std::make_unique<TestMedium>(dir() + QStringLiteral("/media/") + name, sizeKiB, kind));
}

TestMedium& RunFixture::addMedium(std::unique_ptr<TestMedium> medium)
{
    const int n = static_cast<int>(m_media.size());
    // The number of media so far names the next: the first is sdb1 on port 1-1, the second sdc1 on
    // 1-2. The letters last for 25 media.
    const QByteArray device = QByteArray("sd") + char('b' + n) + '1';
    system.addUsbStick(device, "usb1/1-" + QByteArray::number(n + 1), medium->path(), medium->device());
    m_media.push_back(std::move(medium));
    return *m_media.back();
}

TestMedium& RunFixture::addLoopMedium(const QString& name, qint64 sizeKiB)
{
    // In its drive while the port mounts it afresh to prove it.
    const QString mountPoint = dir() + QStringLiteral("/media/") + name;
    std::unique_ptr<TestMedium> medium = TestMedium::Remountable(mountPoint, sizeKiB, TestMedium::Ext2);
    m_media.push_back(medium ? std::move(medium) : std::make_unique<TestMedium>(mountPoint, sizeKiB, TestMedium::Ext2));
    // Nothing is entered in the fixture tree here, unlike in addMedium: the port reads the real
    // /sys.
    m_media.back()->markRemovable();
    return *m_media.back();
}

RemovableDrive RunFixture::driveOf(const TestMedium& medium)
{
    for (const RemovableDrive& drive : port.RemovableDrives())
        if (drive.mountPoint == medium.path())
            return drive;
    qFatal("the medium %s is not in the drive table", medium.path().constData());
}

RunPlan RunFixture::plan(bool withHistory)
{
    RunPlan plan;
    plan.sourceFolder = source();
    QByteArrayList folders;
    CollectFolders(source() + '/', folders);
    // The cut leaves the leading slash: with the source /t/src, a folder listed as /t/src/a
    // becomes the row /a.
    for (const QByteArray& folder : std::as_const(folders))
        plan.rows.append({folder.mid(plan.sourceFolder.size()), true, std::nullopt});
    plan.masks = {QStringLiteral("*.*")};
    if (withHistory) {
        QFile created(log());
        if (!created.open(QIODevice::WriteOnly | QIODevice::Truncate))
            qFatal("cannot create %s", qPrintable(log()));
        // The file was truncated above, so a plan made between two runs empties the history of the
        // first.
        plan.historyFile = log();
    }
    if (!m_media.empty())
        plan.drive = driveOf(*m_media.front());
    plan.recordFolder = recordFolder();
    plan.startTick = port.GetTickCount();
    return plan;
}

RunResult RunFixture::copy(const RunPlan& plan)
{
    CopyRun run(port, host, plan);
    return run.ExecuteCopy();
}

RunResult RunFixture::diff(RunPlan plan, const QStringList& histories)
{
    plan.historyFile.clear();
    plan.pickedHistories = histories;
    plan.rules = SpanRules::DiffCopy();
    CopyRun run(port, host, plan);
    return run.ExecuteDiffCopy();
}

QStringList RunFixture::told(const RunResult& result) const
{
    // These go back to the host's last forget(), not just to the run that gave the result.
    QStringList messages = host.messages;
    if (const QString report = SkipReport(result.skipped); !report.isEmpty())
        messages.append(report);
    if (!result.recordError.isEmpty())
        messages.append(result.recordError);
    return messages;
}
