#pragma once
#include "engine/RunPlan.h"
#include "engine/RunResult.h"
#include "tests/harness/FakeSystem.h"
#include "tests/harness/Media.h"
#include "tests/harness/ScriptedRunHost.h"
#include "tests/harness/TestPort.h"

#include <QTemporaryDir>
#include <memory>
#include <vector>

// A copy run or a differential copy driven through its host, as the window drives it: a
// fixture drive table listing media of the test's own, and a source folder "src".
class RunFixture {
    QTemporaryDir m_dir; // first: everything below lives in it

public:
    // Where the port reads the mount table and sysfs: the fixture tree of `system`, or the
    // real /proc and /sys as the test's private mount namespace shows them.
    enum class Drives { Fixture, RealSystem };
    // The port reaches no D-Bus bus: nothing is mounted or ejected through UDisks2.
    RunFixture();
    // The same, with the port asking for UDisks2 on Bus (a test's private bus).
    RunFixture(const QDBusConnection& bus, Drives drives);
    ~RunFixture();

    QString dir() const { return m_dir.path(); }
    QByteArray path(const QString& relative) const;
    // The source folder's bytes, as the window's label holds them.
    QByteArray source() const { return path(QStringLiteral("src")); }
    // Writes a file (making its folders); Dir-relative paths.
    QByteArray writeFile(const QString& relative, const QByteArray& content);
    // The history file of the plans: logs/run.log.
    QString log() const { return dir() + QStringLiteral("/logs/run.log"); }
    // Where the plans' runs leave their records of the media.
    QString recordFolder() const { return dir() + QStringLiteral("/share/brindlemar"); }

    // A removable medium of SizeKiB, mounted and listed in the drive table.
    TestMedium& addMedium(const QString& name, qint64 sizeKiB, TestMedium::Kind kind = TestMedium::Tmpfs);
    TestMedium& addMedium(std::unique_ptr<TestMedium> medium);
    // For Drives::RealSystem: an ext2 medium of SizeKiB on a loop device, mounted at
    // media/Name and seen as removable by the real port, kept in its drive (Remountable).
    TestMedium& addLoopMedium(const QString& name, qint64 sizeKiB);
    // The drive of Medium as the drive table lists it now.
    RemovableDrive driveOf(const TestMedium& medium);

    // The plan of a run of every folder of src, all checked, masks "*.*", onto the first
    // medium, with the history file log() created empty when WithHistory.
    RunPlan plan(bool withHistory = true);
    RunResult copy(const RunPlan& plan);
    RunResult diff(RunPlan plan, const QStringList& histories);
    // What the user of the window is told of a run: the messages shown while it went, then
    // its report, if any, and why its record is missing or cut short.
    QStringList told(const RunResult& result) const;

    FakeSystem system;
    TestPort port;
    ScriptedRunHost host;

private:
    std::vector<std::unique_ptr<TestMedium>> m_media;
};
