/*
 * Prepares the settings file, log folder and medium for a copy test, then drives the window
 * through its commands. The constructor writes the settings, withoutVerification may rewrite them,
 * start opens the window, and copy or diff follows.
 */
#include "tests/harness/CopyFixture.h"

#include <QDir>
#include <QFile>

CopyFixture::CopyFixture(qint64 sizeKiB, bool withHistory, TestMedium::Kind kind)
{
    medium = &app.addMedium(QStringLiteral("m1"), sizeKiB, kind);
    setUp(withHistory);
}

CopyFixture::CopyFixture(std::unique_ptr<TestMedium> made, bool withHistory)
{
    medium = &app.addMedium(std::move(made));
    setUp(withHistory);
}

void CopyFixture::setUp(bool withHistory)
{
    m_settings = "[Sound]\r\nDiskFullBeep=\"s440:10\"\r\n[Program]\r\n";
    if (withHistory)
        m_settings += "LogFolder=" + QFile::encodeName(app.dir()) + "/logs/\r\n";
    app.writeFile(QStringLiteral("brindlemar.INI"), m_settings);
    QDir().mkpath(app.dir() + QStringLiteral("/logs"));
    log = app.dir() + QStringLiteral("/logs/run.log");
}

void CopyFixture::withoutVerification()
{
    // The stored settings end inside [Program], so the appended line belongs to that section.
    app.writeFile(QStringLiteral("brindlemar.INI"), m_settings + "VerifyCopies=0\r\n");
}

void CopyFixture::start()
{
    app.start();
    app.chooseSource(app.dir() + QStringLiteral("/src"));
    app.chooseDrive(0);
}

void CopyFixture::copy(bool answerHistory)
{
    // The answer must be in place before the command is chosen, since the dialog comes up while it
    // runs.
    if (answerHistory)
        app.prompts.answer(log);
    app.choose("MRCopy");
}

void CopyFixture::diff(const QStringList& logs)
{
    app.prompts.answer(logs);
    app.choose("MRDiffCopy");
}
