// The thread of a long job as the window meets it: what the job posts arrives in order, a
// latest-only post shows only its last value, a stopped job ends, and a window that starts a
// job again before the last one's end was told stays busy until the new one ends.
#include "engine/JobThread.h"

#include <QCoreApplication>
#include <QTest>
#include <atomic>

class JobThreadTest : public QObject {
    Q_OBJECT
private slots:
    void postsArriveInOrderAndLatestOnlyShowsTheLast()
    {
        JobThread job;
        QStringList shown;
        bool ended = false;
        job.Start(
            [&] {
                for (int i = 0; i < 1000; ++i)
                    job.PostLatest(0, [&shown, i] { shown.append(QStringLiteral("status %1").arg(i)); });
                job.Post([&] { shown.append(QStringLiteral("caption")); });
                job.PostLatest(0, [&shown] { shown.append(QStringLiteral("status last")); });
            },
            [&] { ended = true; });
        QTRY_VERIFY(ended);
        QVERIFY(!job.Busy());
        // The status line as it stood before the caption, then the caption, then the last.
        QCOMPARE(shown.size(), 3);
        QCOMPARE(shown.at(0), QStringLiteral("status 999"));
        QCOMPARE(shown.at(1), QStringLiteral("caption"));
        QCOMPARE(shown.at(2), QStringLiteral("status last"));
    }

    void aStoppedJobEndsAndAWaitIsWoken()
    {
        JobThread job;
        std::atomic<bool> waiting{false};
        bool ended = false;
        job.Start(
            [&] {
                waiting = true;
                while (job.Wanted())
                    job.Wait(60000);
            },
            [&] { ended = true; });
        QTRY_VERIFY(waiting);
        job.Stop();
        QTRY_VERIFY_WITH_TIMEOUT(ended, 5000);
    }

    void aJobStartedAgainKeepsTheWindowBusy()
    {
        JobThread job;
        std::atomic<bool> release{false};
        int ends = 0;
        job.Start([] {}, [&] { ++ends; });
        // Started again before the first job's end was told.
        job.Start([&] {
            while (!release)
                job.Wait(10);
        }, [&] { ++ends; });
        QTRY_COMPARE(ends, 1);
        QVERIFY(job.Busy());
        release = true;
        QTRY_COMPARE(ends, 2);
        QVERIFY(!job.Busy());
    }
};

QTEST_GUILESS_MAIN(JobThreadTest)
#include "tst_jobthread.moc"
