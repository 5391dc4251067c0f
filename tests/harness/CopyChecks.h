#pragma once
#include "tests/harness/FormFixture.h"
#include "tests/harness/Media.h"

#include <QByteArrayList>
#include <QList>
#include <QMap>

// What the tests of copies look at: file contents, history lines, the media taken out.

// Size bytes of a pattern that differs by Seed.
QByteArray Content(int size, int seed);
// The history line of a file as it is now.
QByteArray HistoryLineOf(const QByteArray& path);
// The lines of a history file; a marker line when a line is not ended by CR LF.
QByteArrayList ReadHistoryLines(const QString& file);

// What the user took out of the drive at each exchange: relative path -> content.
using Shelf = QList<QMap<QString, QByteArray>>;
// Takes the files off the medium onto the shelf and empties it.
void TakeMedium(TestMedium& medium, Shelf& shelf);

// The window with one medium, the settings of a copy (a short beep, a history folder
// "logs" unless WithHistory is false) and the source folder "src".
struct CopyFixture {
    FormFixture app;
    TestMedium* medium = nullptr;
    QString log; // logs/run.log

    explicit CopyFixture(qint64 sizeKiB, bool withHistory = true, TestMedium::Kind kind = TestMedium::Tmpfs);
    // On a medium made elsewhere (such as TestMedium::Failing).
    CopyFixture(std::unique_ptr<TestMedium> made, bool withHistory = true);
    // Starts the window, chooses "src" and the medium's drive.
    void start();
    // The copy run, answering the history dialog with the log when AnswerHistory.
    void copy(bool answerHistory = true);
    // The differential copy against Logs.
    void diff(const QStringList& logs);

private:
    void setUp(bool withHistory);
};
