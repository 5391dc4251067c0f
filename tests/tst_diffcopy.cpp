// The differential copy through the window: the history files it asks for, the rows it
// leaves as they are, the exchange dialog, the errors it shows, the menus and the sound.
// (What the differential copy compares and copies is the engine's test, tst_diffengine.)
#include "tests/harness/CopyChecks.h"
#include "tests/harness/FormFixture.h"
#include "tests/harness/TestMain.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QListWidget>
#include <QMenu>
#include <utime.h>

using namespace Qt::StringLiterals;

namespace {
// Drives the differential copy by menu command and looks at what is left on the medium, in the
// form's state and in the recorded dialogs, errors and beeps. Each test builds its own Setup,
// whose constructor writes the settings and source files before start() chooses the source and the
// drive. fullCopy() then leaves a history file behind, and diff() answers the file chooser and
// runs the command. Some tests skip fullCopy() and hand diff() an empty or unreadable history
// instead.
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
        // Points at what the fixture returns by reference, so it is not deleted here and must not
        // be used after app is gone.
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
            // Five files in three folders (src, a and a/b), which is why the folder list has three
            // rows in the tests. All get one fixed old time, unlike files a test writes later.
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
            // Emptied so that whatever is found here later was put there by the differential copy.
            medium->clear();
            // The copy run unchecks the rows it has done, so they are checked again for the
            // differential copy.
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
        // The sound plays once the window is idle again.
        QTRY_COMPARE(s.app.port.callsOf(QStringLiteral("beep")), QStringList{u"beep 880 5"_s});
        QCOMPARE(s.app.status(), u"差分ｺﾋﾟｰ終了: 0 ﾌｧｲﾙ 0 ﾊﾞｲﾄ  ﾒﾃﾞｨｱ 0 枚  ｽｷｯﾌﾟ 0 ﾌｧｲﾙ  照合済み 0 ﾌｧｲﾙ"_s);
        QVERIFY(!s.app.action("MEAbort")->isEnabled()); // the run has ended
        QCOMPARE(s.app.prompts.dialogs.last().directory, s.app.dir() + QStringLiteral("/logs"));
        QCOMPARE(s.app.prompts.dialogs.last().mode, FileDialogRequest::ExistingFiles);
        // The rows keep their check states; the history file is only read.
        QCOMPARE(s.app.rowStates(), QList<Qt::CheckState>(3, Qt::Checked));
    }

    void acrossAMediumExchange()
    {
        Setup s(256);
        s.start();
        s.fullCopy();
        for (int i = 0; i < 3; ++i)
            s.app.writeFile(QStringLiteral("src/a/big%1.bin").arg(i), QByteArray(150 * 1024, char('a' + i)));
        s.app.chooseSource(s.app.dir() + QStringLiteral("/src"));
        s.app.modals.answerAlways(QStringLiteral("BOK"), [&](QDialog*) { s.medium->clear(); });
        s.diff({s.fullLog});
        QCOMPARE(s.app.modals.unexpected(), 0);
        QCOMPARE(s.app.modals.labels(), (QStringList{u"追加分 2枚目のﾒﾃﾞｨｱを挿入してください"_s,
                                                     u"追加分 3枚目のﾒﾃﾞｨｱを挿入してください"_s}));
        QCOMPARE(RecordedMedia(s.app.dataDir() + QStringLiteral("/brindlemar")), 3); // the record of the run names three media
        QCOMPARE(s.app.form()->windowTitle(), QStringLiteral("Brindlemar to Removable Media"));
    }

    // A file there already is never replaced: the dialog asks again after OK; aborted
    // there, the run ends without its end sound.
    void abortedAtTheExchangeDialog()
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
        QVERIFY(s.app.port.callsOf(QStringLiteral("beep")).size() == 2); // the two dialogs, no end sound
        QVERIFY(!s.app.action("MEAbort")->isEnabled()); // the run has ended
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
        s.app.setStatus(QStringLiteral("before"));
        s.diff({good, bad});
        QCOMPARE(s.app.prompts.errors.size(), 1);
        QVERIFY(s.app.prompts.errors.first().contains(bad));
        QVERIFY(s.medium->files().isEmpty());
        QVERIFY2(s.app.status().startsWith(u"差分ｺﾋﾟｰ中断: 0 ﾌｧｲﾙ"_s), qPrintable(s.app.status())); // the error ended it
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
        QCOMPARE(copies, 2); // taken between files
        QVERIFY(s.app.port.callsOf(QStringLiteral("beep")).isEmpty());
        QVERIFY(!s.app.action("MEAbort")->isEnabled()); // the run has ended
        QVERIFY(s.app.menu("MFile")->menuAction()->isEnabled());
        QVERIFY2(s.app.status().startsWith(u"差分ｺﾋﾟｰ中断: 2 ﾌｧｲﾙ"_s), qPrintable(s.app.status()));
    }

    void cancelledDialogChangesNothing()
    {
        Setup s;
        s.start();
        s.app.prompts.cancel();
        s.app.choose("MRDiffCopy");
        QVERIFY(s.medium->files().isEmpty());
        QVERIFY(!s.app.action("MEAbort")->isEnabled()); // the run has ended
        QVERIFY(s.app.menu("MFile")->menuAction()->isEnabled());
        s.app.choose("MRCopy"); // still offered
        QVERIFY(!s.medium->files().isEmpty());
    }
};

BRINDLEMAR_TEST_MAIN(DiffCopyTest)
#include "tst_diffcopy.moc"

