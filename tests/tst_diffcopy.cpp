// The differential copy against history files written by the copy run, on real media.
#include "support/History.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <sys/stat.h>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {
QByteArray historyLine(const QByteArray& path)
{
    struct stat st;
    stat(path.constData(), &st);
    return FormatLogLine(path, FindData{0, quint64(st.st_size), st.st_mtim.tv_sec});
}

void setTime(const QByteArray& path, time_t when)
{
    const struct utimbuf times{when, when};
    utime(path.constData(), &times);
}
}

class DiffCopyTest : public QObject {
    Q_OBJECT

    // A source tree, one medium, a history folder, and a first full copy with history.
    struct Setup {
        FormFixture app;
        TestMedium* medium;
        QString fullLog;
        explicit Setup(qint64 sizeKiB = 4096)
        {
            medium = &app.addMedium(QStringLiteral("m1"), sizeKiB);
            app.writeFile(QStringLiteral("brindlemar.INI"),
                          "[Program]\r\nLogFolder=" + QFile::encodeName(app.dir()) + "/logs/\r\n"
                          "[Sound]\r\nDiskFullBeep=\"s880:5\"\r\n");
            QDir().mkpath(app.dir() + QStringLiteral("/logs"));
            fullLog = app.dir() + QStringLiteral("/logs/full.log");
            for (const char* f : {"src/keep.txt", "src/edit.txt", "src/old-name.txt", "src/a/deep.txt", "src/a/b/deeper.txt"})
                setTime(app.writeFile(QString::fromLatin1(f), QByteArray(f) + " v1"), 1000000000);
        }
        void start()
        {
            app.start();
            app.chooseSource(app.dir() + QStringLiteral("/src"));
            app.chooseDrive(0);
        }
        void fullCopy()
        {
            app.prompts.answer(fullLog);
            app.choose("MRCopy");
            medium->clear();
            for (int i = 0; i < app.widget<QListWidget>("CLBFolderList")->count(); ++i)
                app.widget<QListWidget>("CLBFolderList")->item(i)->setCheckState(Qt::Checked);
        }
        void diff(const QStringList& logs)
        {
            app.prompts.answer(logs);
            app.choose("MRDiffCopy");
        }
    };

private slots:
    void initTestCase()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: real media cannot be mounted here");
    }

    void unchangedTreeCopiesNothingAfterARestart()
    {
        Setup s;
        s.start();
        s.fullCopy();
        s.app.restart();
        s.app.chooseSource(s.app.dir() + QStringLiteral("/src"));
        s.app.chooseDrive(0);
        s.app.port.calls.clear();
        s.diff({s.fullLog});
        QVERIFY(s.medium->files().isEmpty());
        QCOMPARE(s.app.modals.shown(), 0);
        QCOMPARE(s.app.state().FMediaNo, 1);
        QCOMPARE(s.app.state().FLogFile, QString());
        QCOMPARE(s.app.port.callsOf(QStringLiteral("beep")), QStringList{u"beep 880 5"_s});
        QCOMPARE(s.app.status(), QString());
        QVERIFY(!s.app.state().FRunning);
        QCOMPARE(s.app.prompts.dialogs.last().directory, s.app.dir() + QStringLiteral("/logs"));
        QCOMPARE(s.app.prompts.dialogs.last().mode, FileDialogRequest::ExistingFiles);
        // The rows keep their check states; the history file is only read.
        QCOMPARE(s.app.rowStates(), QList<Qt::CheckState>(3, Qt::Checked));
    }

    void editedAddedAndRenamedFiles()
    {
        Setup s;
        s.start();
        s.fullCopy();
        setTime(s.app.writeFile(QStringLiteral("src/edit.txt"), "src/edit.txt v2!"), 1000000000);
        s.app.writeFile(QStringLiteral("src/a/new.txt"), "new");
        QVERIFY(QFile::rename(s.app.dir() + QStringLiteral("/src/old-name.txt"), s.app.dir() + QStringLiteral("/src/new-name.txt")));
        setTime(s.app.path(u"src/a/b/deeper.txt"_s), 1000000002); // only the time changed
        s.app.chooseSource(s.app.dir() + QStringLiteral("/src")); // see the new files
        s.diff({s.fullLog});
        QCOMPARE(s.medium->files(), (QStringList{u"a/b/deeper.txt"_s, u"a/new.txt"_s, u"edit.txt"_s, u"new-name.txt"_s}));
        QCOMPARE(s.medium->read(QStringLiteral("edit.txt")), QByteArray("src/edit.txt v2!"));
        QCOMPARE(s.app.modals.shown(), 0);
        QCOMPARE(QDir(s.app.dir() + QStringLiteral("/logs")).entryList(QDir::Files), QStringList{u"full.log"_s});
    }

    void acrossAMediumExchange()
    {
        Setup s(256);
        s.start();
        s.fullCopy();
        for (int i = 0; i < 3; ++i)
            s.app.writeFile(QStringLiteral("src/a/big%1.bin").arg(i), QByteArray(150 * 1024, char('a' + i)));
        s.app.chooseSource(s.app.dir() + QStringLiteral("/src"));
        QStringList taken;
        s.app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) {
            taken += s.medium->files();
            s.medium->clear();
        });
        s.diff({s.fullLog});
        taken += s.medium->files();
        taken.sort();
        QCOMPARE(taken, (QStringList{u"a/big0.bin"_s, u"a/big1.bin"_s, u"a/big2.bin"_s}));
        QCOMPARE(s.app.modals.labels(), (QStringList{u"追加分 2枚目のﾒﾃﾞｨｱを挿入してください"_s,
                                                     u"追加分 3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(s.app.state().FMediaNo, 3);
        QCOMPARE(s.app.form()->windowTitle(), QStringLiteral("Brindlemar to Removable Media"));
    }

    void neverOverwritesOnAMedium()
    {
        Setup s;
        s.start();
        s.app.writeFile(QStringLiteral("logs/empty.log"), QByteArray());
        QDir().mkpath(QFile::decodeName(s.medium->path()) + QStringLiteral("/a"));
        QFile old(QFile::decodeName(s.medium->path()) + QStringLiteral("/edit.txt"));
        old.open(QIODevice::WriteOnly);
        old.write("old");
        old.close();
        s.app.modals.answer(QStringLiteral("BOK"));
        s.app.modals.answer(QStringLiteral("BAbort"));
        s.diff({s.app.dir() + QStringLiteral("/logs/empty.log")});
        QCOMPARE(s.app.modals.labels(), (QStringList{u"追加分 2枚目のﾒﾃﾞｨｱを挿入してください"_s,
                                                     u"追加分 3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(s.medium->read(QStringLiteral("edit.txt")), QByteArray("old"));
        QVERIFY(s.app.port.callsOf(QStringLiteral("beep")).size() == 2); // the two dialogs, no end sound
        QVERIFY(!s.app.state().FRunning);
    }

    // Names that differ only in letter case are two files: a recorded line answers only for
    // the file of its own name. All files have one content and one time.
    void letterCaseMakesAnotherFile_data()
    {
        QTest::addColumn<QStringList>("atCopy"); // the source at the first copy
        QTest::addColumn<QStringList>("later");  // the source at the differential copy
        QTest::addColumn<int>("logs");           // how often the first copy's history is picked
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("renamed to another case") << QStringList{u"Report.txt"_s} << QStringList{u"report.txt"_s}
                                                 << 1 << QStringList{u"report.txt"_s};
        QTest::newRow("another case beside it") << QStringList{u"A.txt"_s} << QStringList{u"A.txt"_s, u"a.txt"_s}
                                                << 1 << QStringList{u"a.txt"_s};
        QTest::newRow("both recorded") << QStringList{u"A.txt"_s, u"a.txt"_s} << QStringList{u"A.txt"_s, u"a.txt"_s}
                                       << 1 << QStringList{};
        QTest::newRow("the history picked twice") << QStringList{u"A.txt"_s} << QStringList{u"A.txt"_s, u"a.txt"_s}
                                                  << 2 << QStringList{u"a.txt"_s};
        QTest::newRow("a folder in another case") << QStringList{u"Docs/x.txt"_s} << QStringList{u"docs/x.txt"_s}
                                                  << 1 << QStringList{u"docs/x.txt"_s};
    }
    void letterCaseMakesAnotherFile()
    {
        QFETCH(QStringList, atCopy);
        QFETCH(QStringList, later);
        QFETCH(int, logs);
        QFETCH(QStringList, copied);
        Setup s;
        auto makeSource = [&](const QStringList& files) {
            QDir(s.app.dir() + QStringLiteral("/src")).removeRecursively();
            for (const QString& f : files)
                setTime(s.app.writeFile(QStringLiteral("src/") + f, "same"), 1000000000);
        };
        makeSource(atCopy);
        s.start();
        s.fullCopy();
        makeSource(later);
        s.app.chooseSource(s.app.dir() + QStringLiteral("/src")); // the folders as they are now
        s.diff(QStringList(logs, s.fullLog));
        QCOMPARE(s.medium->files(), copied);
        QCOMPARE(s.app.modals.shown(), 0);
        QCOMPARE(s.app.prompts.messages, QStringList());
    }

    void badHistoryFiles_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("copied");
        QTest::newRow("empty") << QByteArray("") << QStringList{u"keep.txt"_s};
        QTest::newRow("binary") << QByteArray("\x00\xff\x01\x02\r\n\x7f", 7) << QStringList{u"keep.txt"_s};
        QTest::newRow("CR only") << QByteArray("x\r%1\rY") << QStringList{};
        QTest::newRow("LF only") << QByteArray("x\n%1\nY\n") << QStringList{};
        QTest::newRow("mixed, no final break") << QByteArray("x\r\ny\rz\n%1") << QStringList{};
        QTest::newRow("a 10 MB line") << (QByteArray(10 << 20, 'q') + "\r\n%1\r\n") << QStringList{};
    }
    void badHistoryFiles()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, copied);
        Setup s;
        QDir(s.app.dir() + QStringLiteral("/src")).removeRecursively();
        const QByteArray keep = s.app.writeFile(QStringLiteral("src/keep.txt"), "k");
        content.replace("%1", historyLine(keep));
        const QString log = QFile::decodeName(s.app.writeFile(QStringLiteral("logs/odd.log"), content));
        s.start();
        s.diff({log});
        QCOMPARE(s.medium->files(), copied);
        QVERIFY(s.app.prompts.errors.isEmpty());
    }

    void unreadableHistoryFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing when loaded") << "missing";
        QTest::newRow("a folder") << "folder";
    }
    void unreadableHistoryFile()
    {
        QFETCH(QString, kind);
        Setup s;
        s.start();
        const QString good = QFile::decodeName(s.app.writeFile(QStringLiteral("logs/good.log"), ""));
        const QString bad = s.app.dir() + QStringLiteral("/logs/bad.log");
        if (kind == QLatin1String("folder"))
            QDir().mkpath(bad);
        s.app.form()->SetStatus(QStringLiteral("before"));
        s.diff({good, bad});
        QCOMPARE(s.app.prompts.errors.size(), 1);
        QVERIFY(s.app.prompts.errors.first().contains(bad));
        QVERIFY(s.medium->files().isEmpty());
        QCOMPARE(s.app.status(), QString());
        QVERIFY(!s.app.state().FRunning);
        QVERIFY(s.app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY(!s.app.action("MEAbort")->isEnabled());
        QVERIFY(s.app.port.callsOf(QStringLiteral("beep")).isEmpty());
    }

    void abortFromTheMenu()
    {
        Setup s;
        s.start();
        s.app.writeFile(QStringLiteral("logs/empty.log"), QByteArray());
        int copies = 0;
        s.app.port.beforeCopy = [&](const QByteArray&, const QByteArray&) {
            if (++copies == 2)
                s.app.choose("MEAbort");
        };
        s.diff({s.app.dir() + QStringLiteral("/logs/empty.log")});
        QCOMPARE(s.medium->files().size(), 2); // the first, and the one under way
        QVERIFY(s.app.port.callsOf(QStringLiteral("beep")).isEmpty());
        QVERIFY(!s.app.state().FRunning);
        QVERIFY(s.app.menu("MFile")->menuAction()->isEnabled());
        QCOMPARE(s.app.status(), QString());
    }

    void cancelledDialogChangesNothing()
    {
        Setup s;
        s.start();
        s.app.prompts.cancel();
        s.app.choose("MRDiffCopy");
        QVERIFY(s.medium->files().isEmpty());
        QVERIFY(!s.app.state().FRunning);
        QVERIFY(s.app.menu("MFile")->menuAction()->isEnabled());
        s.app.choose("MRCopy"); // still offered
        QVERIFY(!s.medium->files().isEmpty());
    }
};

BRINDLEMAR_TEST_MAIN(DiffCopyTest)
#include "tst_diffcopy.moc"
#include "tests/harness/FormState.h"

