// What a run made, as the run asks it: every file added is found by its identity and, where
// it was added by name too, by its name in any letter case, on its own device only, however
// many there are.
#include "engine/MadeFiles.h"

#include <QTest>

class MadeFilesTest : public QObject {
    Q_OBJECT

private slots:
    void everyFileAddedIsFound_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("byName");
        QTest::newRow("one") << 1 << true;
        QTest::newRow("a folder's worth") << 1000 << true;
        QTest::newRow("a table's growth many times over") << 300000 << true;
        QTest::newRow("by identity only") << 300000 << false;
    }
    void everyFileAddedIsFound()
    {
        QFETCH(int, files);
        QFETCH(bool, byName);
        MadeFiles made;
        const auto name = [](int i) { return "d" + QByteArray::number(i % 97) + "/f" + QByteArray::number(i) + ".txt"; };
        for (int i = 0; i < files; ++i)
            made.add({5, ino_t(i + 1)}, name(i), byName);
        int byIdentity = 0;
        int namesFound = 0;
        int strangers = 0;
        for (int i = 0; i < files; ++i) {
            byIdentity += made.holds({5, ino_t(i + 1)}, "other");
            namesFound += made.holds({5, ino_t(files + i + 1)}, name(i).toUpper());
            strangers += made.holds({5, ino_t(files + i + 1)}, "new/" + name(i));
            strangers += made.holds({6, ino_t(i + 1)}, "new/" + name(i)); // another device
        }
        QCOMPARE(byIdentity, files);
        QCOMPARE(namesFound, byName ? files : 0);
        QCOMPARE(strangers, 0);
    }
};

QTEST_GUILESS_MAIN(MadeFilesTest)
#include "tst_madefiles.moc"
