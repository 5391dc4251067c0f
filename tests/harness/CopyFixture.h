#pragma once
#include "tests/harness/CopyChecks.h"
#include "tests/harness/FormFixture.h"

// The window with one medium, the settings of a copy (a short beep, a history folder
// "logs" unless WithHistory is false) and the source folder "src".
struct CopyFixture {
    FormFixture app;
    TestMedium* medium = nullptr;
    QString log; // logs/run.log

    explicit CopyFixture(qint64 sizeKiB, bool withHistory = true, TestMedium::Kind kind = TestMedium::Tmpfs);
    // On a medium made elsewhere (such as TestMedium::Failing).
    CopyFixture(std::unique_ptr<TestMedium> made, bool withHistory = true);
    // Copies are not read back (the setting VerifyCopies); before start().
    void withoutVerification();
    // Starts the window, chooses "src" and the medium's drive.
    void start();
    // The copy run, answering the history dialog with the log when AnswerHistory.
    void copy(bool answerHistory = true);
    // The differential copy against Logs.
    void diff(const QStringList& logs);

private:
    void setUp(bool withHistory);
    QByteArray m_settings;
};
