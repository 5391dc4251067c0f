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
    RunFixture();
    ~RunFixture();

    QString dir() const { return m_dir.path(); }
    QByteArray path(const QString& relative) const;
    // The source folder's bytes, as the window's label holds them.
    QByteArray source() const { return path(QStringLiteral("src")); }
    // Writes a file (making its folders); Dir-relative paths.
    QByteArray writeFile(const QString& relative, const QByteArray& content);
    // The history file of the plans: logs/run.log.
    QString log() const { return dir() + QStringLiteral("/logs/run.log"); }

    // A removable medium of SizeKiB, mounted and listed in the drive table.
    TestMedium& addMedium(const QString& name, qint64 sizeKiB, TestMedium::Kind kind = TestMedium::Tmpfs);
    TestMedium& addMedium(std::unique_ptr<TestMedium> medium);
    // The drive of Medium as the drive table lists it now.
    RemovableDrive driveOf(const TestMedium& medium);

    // The plan of a run of every folder of src, all checked, masks "*.*", onto the first
    // medium, with the history file log() created empty when WithHistory.
    RunPlan plan(bool withHistory = true);
    RunResult copy(const RunPlan& plan);
    RunResult diff(RunPlan plan, const QStringList& histories);

    FakeSystem system;
    TestPort port;
    ScriptedRunHost host;

private:
    std::vector<std::unique_ptr<TestMedium>> m_media;
};
