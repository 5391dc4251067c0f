// The record of the media as the engine writes it and the window reads it back: its lines,
// names of any bytes, the names of the files by time, a record cut short, and durability on
// a real block device.
#include "engine/MediaRecord.h"
#include "engine/MediaRecordReader.h"
#include "engine/RecordSearch.h"
#include "tests/harness/CopyChecks.h"
#include "tests/harness/MediaTestMain.h"
#include "tests/harness/RunFixture.h"
#include "winglue/ContentHash.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace {
// A medium of a run as the test writes it, and as the reader must give it back.
struct Medium {
    Medium(QString l, QString u, std::optional<qint64> c, MediumProof p, QList<RecordedFile> f, QString w = {})
        : label(std::move(l)), uuid(std::move(u)), capacity(c), proof(p), files(std::move(f)), why(std::move(w))
    {
    }
    QString label, uuid;
    std::optional<qint64> capacity;
    MediumProof proof = MediumProof::Proven;
    QList<RecordedFile> files;
    QString why; // of a medium failed or not proven
};
using Media = QList<Medium>;

constexpr qint64 kStart = 1797780655; // 2026/12/20-15:30:55 UTC

// A file line; its hash is that of its path, or none when NoHash.
RecordedFile file(int medium, const QByteArray& path, quint64 size, bool verified = true, bool noHash = false)
{
    return {medium, path, size, "2026/08/01-10:00:00", verified, noHash ? QByteArray() : Sha256Of(path)};
}

constexpr bool kUnverified = false;

RemovableDrive drive(const Medium& m)
{
    RemovableDrive d;
    d.label = m.label;
    d.uuid = m.uuid;
    d.size = m.capacity;
    return d;
}

// Writes the run as the engine does: each medium started, its files, finished; then the
// abort, if any, and the end unless the run was cut off. Flushed after every medium.
QString writeRun(const QString& folder, RecordKind kind, const Media& media, bool aborted, bool ended,
                 const QByteArray& sourceFolder = "/home/u/photos")
{
    MediaRecord record = MediaRecord::Open(folder, kind, kStart, sourceFolder);
    for (int i = 0; i < media.size(); ++i) {
        record.MediumStarted(i + 1, drive(media[i]));
        for (const RecordedFile& f : media[i].files) {
            FindData entry;
            entry.size = f.size;
            entry.lastWriteUtc = 1785578400; // 2026/08/01-10:00:00
            record.FileCopied(f.medium, f.path.mid(1), entry, f.verified, f.sha256);
        }
        record.MediumFinished(i + 1, media[i].proof, media[i].why, kStart + 60 * (i + 1));
        record.Flush();
    }
    if (aborted)
        record.Aborted(kStart + 3600);
    if (ended)
        record.Ended(kStart + 3601);
    return record.fileName();
}
}

Q_DECLARE_METATYPE(Media)
Q_DECLARE_METATYPE(RecordKind)
Q_DECLARE_METATYPE(RecordEnd)
Q_DECLARE_METATYPE(MediumProof)

class MediaRecordTest : public QObject {
    Q_OBJECT
    QTemporaryDir m_dir;
    // Where the records of these tests lie.
    QString folder() const { return m_dir.path() + u"/brindlemar"_s; }

private slots:
    void init()
    {
        // An invalid one has no path: the working folder would go instead.
        QVERIFY(m_dir.isValid());
        QDir(m_dir.path()).removeRecursively();
        QDir().mkpath(m_dir.path());
    }

    // What is written is read back: every medium and file, whatever bytes its name holds,
    // and how the run ended.
    void roundTrip_data()
    {
        QTest::addColumn<RecordKind>("kind");
        QTest::addColumn<Media>("media");
        QTest::addColumn<bool>("aborted");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<RecordEnd>("end");
        QTest::newRow("one medium") << RecordKind::Copy
                                    << Media{{u"USB_STICK"_s, u"1234-ABCD"_s, 7'516'192'768, MediumProof::Proven,
                                              {file(1, "/photos/a.jpg", 123456), file(1, "/b.txt", 0)}}}
                                    << false << true << RecordEnd::Ended;
        QTest::newRow("three media, some unnamed, one not verified")
            << RecordKind::Copy
            << Media{{u"ONE"_s, u"1111-1111"_s, 1'474'560, MediumProof::Proven, {file(1, "/a/1.bin", 1'000'000)}},
                     {QString(), QString(), std::nullopt, MediumProof::Unverified, {file(2, "/a/2.bin", 900'000, kUnverified, true)}},
                     {u"夏休み"_s, u"0b6f0e2c-1d2a-4c3b-9e8f-123456789abc"_s, 4'194'304, MediumProof::Proven,
                      {file(3, "/b/夏休み_4.jpg", 4'000'000'000ULL)}}}
            << false << true << RecordEnd::Ended;
        QTest::newRow("a name that is not UTF-8")
            << RecordKind::Copy << Media{{u"SJIS"_s, QString(), 1'000'000, MediumProof::Proven, {file(1, "/\x83\x65\x83\x58\x83\x67.txt", 5)}}}
            << false << true << RecordEnd::Ended;
        QTest::newRow("tab, line feed, backslash and carriage return in names")
            << RecordKind::Copy
            << Media{{u"A\tB\\C\nD"_s, QString(), 1'000'000, MediumProof::Proven,
                      {file(1, "/a\tb\nc\\d\re.txt", 1), file(1, "/\\t\\n\\\\", 2), file(1, "/end\\", 3)}}}
            << false << true << RecordEnd::Ended;
        QTest::newRow("an aborted run") << RecordKind::Copy
                                        << Media{{u"ONE"_s, QString(), 1'000'000, MediumProof::Proven, {file(1, "/a.txt", 1)}},
                                                 {u"TWO"_s, QString(), 1'000'000, MediumProof::Unverified, {}}}
                                        << true << true << RecordEnd::Aborted;
        QTest::newRow("a medium that failed, one not proven")
            << RecordKind::Copy
            << Media{{u"ONE"_s, QString(), 1'000'000, MediumProof::Failed, {file(1, "/a.txt", 1)}, u"2 ﾌｧｲﾙが壊れています:\t/a.txt"_s},
                     {u"TWO"_s, QString(), 1'000'000, MediumProof::NotProven, {file(2, "/b.txt", 1)}, u"再ﾏｳﾝﾄできません"_s}}
            << false << true << RecordEnd::Ended;
        QTest::newRow("a run cut off") << RecordKind::Copy
                                       << Media{{u"ONE"_s, QString(), 1'000'000, MediumProof::Proven, {file(1, "/a.txt", 1)}}}
                                       << false << false << RecordEnd::Open;
        QTest::newRow("a differential copy")
            << RecordKind::DiffCopy << Media{{u"ONE"_s, QString(), 1'000'000, MediumProof::Proven, {file(1, "/x/new.txt", 7)}}}
            << false << true << RecordEnd::Ended;
    }
    void roundTrip()
    {
        QFETCH(RecordKind, kind);
        QFETCH(Media, media);
        QFETCH(bool, aborted);
        QFETCH(bool, ended);
        QFETCH(RecordEnd, end);
        const QString path = writeRun(folder(), kind, media, aborted, ended);
        QVERIFY(path.startsWith(m_dir.path() + u"/brindlemar/"_s));

        const std::optional<RecordedRun> run = ReadMediaRecord(path);
        QVERIFY(run);
        QCOMPARE(run->file, path);
        QCOMPARE(run->kind, kind);
        QCOMPARE(run->version, 2);
        QCOMPARE(run->start, QByteArray("2026/12/20-15:30:55"));
        QCOMPARE(run->sourceFolder, QByteArray("/home/u/photos"));
        QCOMPARE(run->end, end);
        QCOMPARE(run->endTime, aborted ? QByteArray("2026/12/20-16:30:55")
                                       : ended ? QByteArray("2026/12/20-16:30:56") : QByteArray());
        QCOMPARE(run->media.size(), media.size());
        QList<RecordedFile> files;
        for (int i = 0; i < media.size(); ++i) {
            const RecordedMedium& m = run->media[i];
            QCOMPARE(m.number, i + 1);
            QCOMPARE(m.label, media[i].label);
            QCOMPARE(m.uuid, media[i].uuid);
            QCOMPARE(m.capacity, media[i].capacity);
            QCOMPARE(m.proof, media[i].proof);
            QCOMPARE(m.why, media[i].why);
            QCOMPARE(m.finished, FormatTime(kStart + 60 * (i + 1)));
            files += media[i].files;
        }
        QCOMPARE(run->files.size(), files.size());
        for (int i = 0; i < files.size(); ++i) {
            QCOMPARE(run->files[i].medium, files[i].medium);
            QCOMPARE(run->files[i].path, files[i].path);
            QCOMPARE(run->files[i].size, files[i].size);
            QCOMPARE(run->files[i].lastWrite, files[i].lastWrite);
            QCOMPARE(run->files[i].verified, files[i].verified);
            QCOMPARE(run->files[i].sha256, files[i].sha256);
        }
    }

    // The lines as a user reading the file meets them: tab-separated fields, "#" before all
    // that is not a file, the escapes, the bytes of other names as they are.
    void lines()
    {
        const Media media{{u"MY\tSTICK"_s, u"1234-ABCD"_s, 7'516'192'768, MediumProof::Proven,
                           {file(1, "/photos/a\tb.jpg", 123456), file(1, "/\x83\x65.txt", 2, kUnverified, true)}},
                          {QString(), QString(), std::nullopt, MediumProof::Unverified, {}}};
        QFile f(writeRun(folder(), RecordKind::Copy, media, true, true, "/home/u/my\tphotos"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArrayList lines = f.readAll().split('\n');
        QCOMPARE(lines.takeLast(), QByteArray()); // every line ends with a line feed
        QCOMPARE(lines.takeFirst(), QByteArray("# brindlemar media record 2"));
        QVERIFY(lines.takeFirst().startsWith("# file lines: "));
        QCOMPARE(lines, (QByteArrayList{
                            "# run\tcopy\t2026/12/20-15:30:55\t/home/u/my\\tphotos",
                            "# medium\t1\tMY\\tSTICK\t1234-ABCD\t7516192768",
                            "1\t/photos/a\\tb.jpg\t123456\t2026/08/01-10:00:00\tyes\t" + Sha256Of("/photos/a\tb.jpg").toHex(),
                            "1\t/\x83\x65.txt\t2\t2026/08/01-10:00:00\tno\t",
                            "# finished\t1\t2026/12/20-15:31:55\tyes",
                            "# medium\t2\t\t\t",
                            "# finished\t2\t2026/12/20-15:32:55\tno",
                            "# aborted\t2026/12/20-16:30:55",
                            "# ended\t2026/12/20-16:30:56",
                        }));
    }

    // A record whose lines end in CR LF (copied through a tool that makes them so) reads as
    // the same record with line feeds: no field keeps the carriage return.
    void carriageReturnLineEnds_data()
    {
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::newRow("LF") << QByteArray("\n");
        QTest::newRow("CR LF") << QByteArray("\r\n");
    }
    void carriageReturnLineEnds()
    {
        QFETCH(QByteArray, lineEnd);
        const QByteArrayList lines{"# brindlemar media record 1",
                                   "# run\tdiff\t2026/12/20-15:30:55",
                                   "# medium\t1\tSTICK\t1234-ABCD\t1474560",
                                   "1\t/a.jpg\t10\t2026/08/01-10:00:00\tyes",
                                   "1\t/b\r.jpg\t20\t2026/08/01-10:00:01\tno",
                                   "# finished\t1\t2026/12/20-15:31:00\tyes",
                                   "# ended\t2026/12/20-15:31:01"};
        const QString path = m_dir.path() + u"/crlf.txt"_s;
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(lines.join(lineEnd) + lineEnd) > 0);
        f.close();
        const std::optional<RecordedRun> run = ReadMediaRecord(path);
        QVERIFY(run);
        QCOMPARE(run->kind, RecordKind::DiffCopy);
        QCOMPARE(run->start, QByteArray("2026/12/20-15:30:55"));
        QCOMPARE(run->end, RecordEnd::Ended);
        QCOMPARE(run->endTime, QByteArray("2026/12/20-15:31:01"));
        QCOMPARE(run->media.size(), 1);
        QCOMPARE(run->media[0].capacity, std::optional<qint64>(1474560));
        QCOMPARE(run->media[0].finished, QByteArray("2026/12/20-15:31:00"));
        QCOMPARE(run->media[0].proof, MediumProof::Proven);
        QCOMPARE(run->files.size(), 2);
        QVERIFY(run->files[0].verified);
        QCOMPARE(run->files[1].path, QByteArray("/b\r.jpg")); // a carriage return within a name stays
        QVERIFY(!run->files[1].verified);
    }

    // Records of both versions are read: version 1 without source folder and hashes, its
    // "yes" a proven medium; each version's file lines have their own fields, and a line of
    // the other version's form is no file line. A version the reader does not know is none.
    void readsEachVersion_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("sourceFolder");
        QTest::addColumn<QList<MediumProof>>("proofs");
        QTest::addColumn<QStringList>("whys");
        QTest::addColumn<QByteArrayList>("paths");
        QTest::addColumn<QByteArrayList>("hashes"); // in hex
        const QByteArray hash = Sha256Of("a").toHex();
        const QByteArray media = "# medium\t1\tONE\t\t\n# medium\t2\tTWO\t\t\n# medium\t3\t\t\t\n# medium\t4\t\t\t\n";
        const QByteArray finished = "# finished\t1\t2026/12/20-15:31:00\tyes\n"
                                    "# finished\t2\t2026/12/20-15:32:00\tno\n"
                                    "# finished\t3\t2026/12/20-15:33:00\tfailed\t/b.txt \\t damaged\n"
                                    "# finished\t4\t2026/12/20-15:34:00\tunproven\tnot mounted again\n"
                                    "# ended\t2026/12/20-15:35:00\n";
        const QList<MediumProof> proofs{MediumProof::Proven, MediumProof::Unverified, MediumProof::Failed,
                                        MediumProof::NotProven};
        const QStringList whys{QString(), QString(), u"/b.txt \t damaged"_s, u"not mounted again"_s};
        QTest::newRow("version 1")
            << "# brindlemar media record 1\n# run\tcopy\t2026/12/20-15:30:55\n" + media
                   + "1\t/a.txt\t1\t2026/08/01-10:00:00\tyes\n"
                     "2\t/six.txt\t1\t2026/08/01-10:00:00\tyes\t" + hash + "\n"
                   + finished
            << QByteArray() << proofs << whys << QByteArrayList{"/a.txt"} << QByteArrayList{""};
        QTest::newRow("version 2")
            << "# brindlemar media record 2\n# run\tcopy\t2026/12/20-15:30:55\t/home/u/my\\tphotos\n" + media
                   + "1\t/a.txt\t1\t2026/08/01-10:00:00\tyes\t" + hash + "\n"
                     "2\t/no hash.txt\t1\t2026/08/01-10:00:00\tno\t\n"
                     "2\t/five.txt\t1\t2026/08/01-10:00:00\tyes\n"
                   + finished
            << QByteArray("/home/u/my\tphotos") << proofs << whys << QByteArrayList{"/a.txt", "/no hash.txt"}
            << QByteArrayList{hash, ""};
        QTest::newRow("version 3") << "# brindlemar media record 3\n# run\tcopy\t2026/12/20-15:30:55\t/x\n" + media + finished
                                   << QByteArray() << QList<MediumProof>() << QStringList() << QByteArrayList() << QByteArrayList();
    }
    void readsEachVersion()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, sourceFolder);
        QFETCH(QList<MediumProof>, proofs);
        QFETCH(QStringList, whys);
        QFETCH(QByteArrayList, paths);
        QFETCH(QByteArrayList, hashes);
        for (const QByteArray& lineEnd : {QByteArray("\n"), QByteArray("\r\n")}) {
            const QString path = m_dir.path() + u"/record.txt"_s;
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(f.write(QByteArray(text).replace("\n", lineEnd)) > 0);
            f.close();
            const std::optional<RecordedRun> run = ReadMediaRecord(path);
            if (proofs.isEmpty()) {
                QVERIFY(!run);
                continue;
            }
            QVERIFY(run);
            QCOMPARE(run->sourceFolder, sourceFolder);
            QCOMPARE(run->end, RecordEnd::Ended);
            QCOMPARE(run->media.size(), proofs.size());
            for (qsizetype i = 0; i < proofs.size(); ++i) {
                QCOMPARE(run->media[i].proof, proofs[i]);
                QCOMPARE(run->media[i].why, whys[i]);
            }
            QCOMPARE(run->files.size(), paths.size());
            for (qsizetype i = 0; i < paths.size(); ++i) {
                QCOMPARE(run->files[i].path, paths[i]);
                QCOMPARE(run->files[i].sha256.toHex(), hashes[i]);
            }
            // A medium's files read again hold the same hashes (up to its last line's end).
            QList<QByteArray> again;
            const bool scanned = ScanRecordedFiles(*run, run->media[0], [&](const RecordFileLine& line) {
                again.append(line.file().sha256.toHex());
            });
            QVERIFY(scanned);
            QCOMPARE(again, hashes.mid(0, 1));
        }
    }

    // The filter of the record window finds a file's path exactly as the window shows it
    // holds the text in any letter case, on the fast ASCII way too: characters that fold to
    // ASCII letters, bytes that are not UTF-8, escapes, Japanese.
    void pathFilterAgreesWithTheShownPath()
    {
        const QByteArrayList paths{"/photos/IMG_0001.JPG", "/写真/夏休み_1.jpg", "/\xe2\x84\xaa" "elvin/a.txt",
                                   "/po\xc5\xbft/x", "/sjis/\x83\x65.txt", "/bad\xe3" "a.txt", "/a\tb/Tab\\name.txt",
                                   "/Straße/ok", "/x\ny"};
        const QStringList texts{u"img_0001"_s, u"JPG"_s, u"kelvin"_s, u"\u212A"_s, u"post"_s, u"\u017Ft"_s,
                                u"夏休み"_s, u"\uFFFDe"_s, u"ea.TXT"_s, u"tab\\na"_s, u"\tb"_s, u"STRASSE"_s,
                                u"straße"_s, u"x\ny"_s, u"/"_s, u"q"_s};
        for (const QString& text : texts) {
            const RecordPathFilter filter(text);
            for (const QByteArray& path : paths)
                QVERIFY2(filter.Holds(EscapeRecordField(path)) == QString::fromUtf8(path).contains(text, Qt::CaseInsensitive),
                         qPrintable(text + u" in "_s + QString::fromUtf8(path)));
        }
    }

    // The names sort by time, also for runs in the same second; the reader gives the newest
    // first and skips what is no record.
    void namesSortByTime()
    {
        const QString folder = this->folder();
        const QString first = MediaRecord::Open(folder, RecordKind::Copy, kStart).fileName();
        const QString second = MediaRecord::Open(folder, RecordKind::Copy, kStart).fileName();
        const QString third = MediaRecord::Open(folder, RecordKind::Copy, kStart).fileName();
        const QString later = MediaRecord::Open(folder, RecordKind::DiffCopy, kStart + 1).fileName();
        QCOMPARE(QFileInfo(first).fileName(), u"2026-12-20_15-30-55_copy.txt"_s);
        QCOMPARE(QFileInfo(second).fileName(), u"2026-12-20_15-30-55~02_copy.txt"_s);
        QCOMPARE(QFileInfo(later).fileName(), u"2026-12-20_15-30-56_diff.txt"_s);
        QFile other(folder + u"/notes.txt"_s);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("not a record\n") > 0);
        other.close();

        QStringList sorted = QDir(folder).entryList({u"2026*"_s}, QDir::Files);
        sorted.sort();
        QCOMPARE(sorted, (QStringList{QFileInfo(first).fileName(), QFileInfo(second).fileName(),
                                      QFileInfo(third).fileName(), QFileInfo(later).fileName()}));
        QStringList read;
        for (const RecordedRun& run : ReadMediaRecords(folder))
            read.append(run.file);
        QCOMPARE(read, (QStringList{later, third, second, first}));
        QCOMPARE(ReadMediaRecords(m_dir.path() + u"/none"_s).size(), 0);
    }

    // A record folder that cannot be made: the run goes on unrecorded, and the log says so.
    void folderCannotBeMade()
    {
        QFile blocker(m_dir.path() + u"/brindlemar"_s);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"media record's folder .* cannot be made"_s));
        MediaRecord record = MediaRecord::Open(folder(), RecordKind::Copy, kStart);
        QVERIFY(!record.writing());
        QVERIFY(record.fileName().isEmpty());
        record.MediumStarted(1, RemovableDrive());
        record.FileCopied(1, "a.txt", FindData(), true);
        QVERIFY(record.Flush());
        record.Ended(kStart);
        QCOMPARE(QFileInfo(blocker.fileName()).size(), 0);
    }

    // A run whose record cannot be made, or is cut short, says so at its end with the system's
    // word for it, and copies all the same: the folder read-only, missing below a read-only
    // one, or filling up while the run goes.
    void runToldWhyItsRecordFailed_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("told"); // "%1": the record folder
        QTest::addColumn<int>("error");
        QTest::newRow("read-only") << u"readonly"_s << u"ｺﾋﾟｰ記録 %1/"_s << EROFS;
        QTest::newRow("missing below a read-only folder") << u"missing"_s << u"ｺﾋﾟｰ記録のﾌｫﾙﾀﾞ %1/new を作れません"_s
                                                          << EROFS;
        QTest::newRow("full") << u"full"_s << u"ｺﾋﾟｰ記録 %1/"_s << ENOSPC;
    }
    void runToldWhyItsRecordFailed()
    {
        QFETCH(QString, fault);
        QFETCH(QString, told);
        QFETCH(int, error);
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: no medium for the record");
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 4096);
        for (int i = 0; i < 40; ++i)
            run.writeFile(u"src/"_s + QString(150, u'n') + QString::number(i) + u".txt"_s, "x");
        TestMedium records(run.dir() + u"/records"_s, 16);
        QVERIFY(records.mounted());
        const QString folder = QFile::decodeName(records.path());
        RunPlan plan = run.plan();
        plan.recordFolder = fault == u"missing"_s ? folder + u"/new"_s : folder;
        if (fault == u"full"_s) // room for the record's head, not for its files
            QVERIFY(records.write(u"filler"_s, QByteArray(12 * 1024, 'f')));
        else
            QVERIFY(records.setReadOnly(true));
        // The log has the kernel's word too.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be (made|written): \"%1\""_s.arg(
                                               QRegularExpression::escape(QString::fromLocal8Bit(strerror(error))))));
        const RunResult result = run.copy(plan);
        QCOMPARE(medium.files().size(), 40);
        QCOMPARE(run.told(result).size(), 1);
        const QString message = run.told(result).first();
        QVERIFY2(message.startsWith(told.arg(folder)), qPrintable(message));
        QVERIFY2(message.contains(QString::fromLocal8Bit(strerror(error))), qPrintable(message));
        if (fault == u"full"_s) { // cut, and read as such: no end, the files before kept
            const QList<RecordedRun> runs = ReadMediaRecords(folder);
            QCOMPARE(runs.size(), 1);
            QCOMPARE(runs.first().end, RecordEnd::Open);
            QVERIFY(runs.first().fileCount < 40);
        }
    }

    // A record without its end is read as a run still going only while its run writes it:
    // once that run has ended, been killed or lost its record's disk, it is cut off.
    void goingOnlyWhileItsRunWritesIt()
    {
        MediaRecord record = MediaRecord::Open(folder(), RecordKind::Copy, kStart);
        QVERIFY(record.writing());
        record.MediumStarted(1, RemovableDrive());
        QVERIFY(record.Flush());
        const QString path = record.fileName();
        QCOMPARE(ReadMediaRecord(path)->end, RecordEnd::Going);
        record = MediaRecord(); // its writer gone
        QCOMPARE(ReadMediaRecord(path)->end, RecordEnd::Open);
        { // the record of another process's run, which is killed
            QProcess writer;
            writer.start(u"sh"_s, {u"-c"_s, u"exec 9>>\"$0\" && flock -x 9 && exec sleep 30"_s, path});
            QVERIFY(writer.waitForStarted());
            QTRY_COMPARE(ReadMediaRecord(path)->end, RecordEnd::Going);
            writer.kill();
            QVERIFY(writer.waitForFinished());
        }
        QCOMPARE(ReadMediaRecord(path)->end, RecordEnd::Open);
    }

    // A record whose medium fills up ends after its last whole line; the reader takes every
    // file that was recorded, and no line is cut.
    void fullFolderEndsTheRecordWithAWholeLine()
    {
        if (!TestMedium::Available())
            QSKIP("no private mount namespace: no small medium for the record");
        TestMedium data(m_dir.path() + u"/brindlemar"_s, 16);
        QVERIFY(data.mounted());
        MediaRecord record = MediaRecord::Open(folder(), RecordKind::Copy, kStart);
        QVERIFY(record.writing());
        record.MediumStarted(1, RemovableDrive());
        int recorded = 0;
        FindData entry;
        entry.size = 1;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"cannot be written.*it ends here"_s));
        while (record.writing() && recorded < 100000) {
            record.FileCopied(1, "folder/" + QByteArray(100, 'n') + QByteArray::number(recorded) + ".txt", entry, true);
            (void)record.Flush(); // as a run does after each batch
            recorded += record.writing() ? 1 : 0;
        }
        QVERIFY(!record.writing());
        // Cut by its disk while its run goes on: no run writes it any more.
        QCOMPARE(ReadMediaRecord(record.fileName())->end, RecordEnd::Open);
        QFile file(record.fileName());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith('\n'));
        const std::optional<RecordedRun> run = ReadMediaRecord(record.fileName());
        QVERIFY(run);
        QCOMPARE(run->files.size(), recorded);
        QCOMPARE(run->end, RecordEnd::Open);
    }

    // What Flush made durable is on the record's device, as the engine flushes it with the
    // history lines: the file's name in its folder and its lines are in the ext2 image under
    // the loop device, not only in the page cache.
    void flushedLinesAreOnTheDevice()
    {
        BRINDLEMAR_REQUIRE_LOOP_MEDIA();
        TestMedium data(m_dir.path() + u"/data"_s, 1024, TestMedium::Ext2);
        QVERIFY(data.mounted());
        const QString folder = QFile::decodeName(data.path()) + u"/brindlemar"_s;
        MediaRecord record = MediaRecord::Open(folder, RecordKind::Copy, kStart);
        RemovableDrive medium;
        medium.label = u"DURABLE"_s;
        record.MediumStarted(1, medium);
        FindData entry;
        entry.size = 42;
        record.FileCopied(1, "flushed/unique-name-0123456789.txt", entry, true);
        QVERIFY(record.Flush());

        QFile image(QFile::decodeName(data.image()));
        QVERIFY(image.open(QIODevice::ReadOnly));
        const QByteArray bytes = image.readAll();
        QVERIFY(bytes.contains("1\t/flushed/unique-name-0123456789.txt\t42\t"));
        QVERIFY(bytes.contains("# medium\t1\tDURABLE"));
        QVERIFY(bytes.contains(QFile::encodeName(QFileInfo(record.fileName()).fileName())));
    }

    // A copy run over three media writes its record as it goes: each medium with its number
    // and room, each file on the medium that holds it, as that medium holds it, and an abort
    // is told.
    void aRunsRecordTellsWhichMediumHoldsEachFile_data()
    {
        QTest::addColumn<bool>("abort"); // at the third exchange
        QTest::newRow("run to its end") << false;
        QTest::newRow("aborted") << true;
    }
    void aRunsRecordTellsWhichMediumHoldsEachFile()
    {
        QFETCH(bool, abort);
        RunFixture run;
        TestMedium& medium = run.addMedium(u"m"_s, 1440);
        int seed = 0;
        for (const char* folder : {"", "a/", "b/"})
            for (int size : {400000, 300000, 500000}) {
                run.writeFile(u"src/"_s + QLatin1String(folder) + u"f%1.bin"_s.arg(seed), Content(size, seed));
                ++seed;
            }
        Shelf shelf;
        int exchanges = 0;
        run.host.answerAlways(ExchangeAnswer::OK, [&](const ExchangeRequest&) {
            ++exchanges;
            TakeMedium(medium, shelf);
            if (abort && exchanges == 2)
                run.host.wanted = false; // the user gives up as the third medium is put in
        });
        const RunResult result = run.copy(run.plan());
        TakeMedium(medium, shelf);
        QVERIFY(shelf.size() >= 3);
        const QList<RecordedRun> runs = ReadMediaRecords(run.recordFolder());
        QCOMPARE(runs.size(), 1);
        const RecordedRun& record = runs.first();
        QCOMPARE(record.kind, RecordKind::Copy);
        QCOMPARE(record.sourceFolder, run.plan().sourceFolder);
        QCOMPARE(record.end, abort ? RecordEnd::Aborted : RecordEnd::Ended);
        QCOMPARE(result.aborted, abort);
        // Every file line names a file its medium holds, of that size; every file on a medium
        // the run counts as copied is in the record.
        QMap<int, QStringList> recorded;
        for (const RecordedFile& file : record.files) {
            QVERIFY(file.medium >= 1 && file.medium <= shelf.size());
            const QString relative = QFile::decodeName(file.path.mid(1));
            QVERIFY2(shelf[file.medium - 1].contains(relative), qPrintable(relative));
            QCOMPARE(qint64(file.size), qint64(shelf[file.medium - 1].value(relative).size()));
            QVERIFY(file.verified); // read back, by default
            QCOMPARE(file.sha256.toHex(), Sha256Of(shelf[file.medium - 1].value(relative)).toHex());
            recorded[file.medium] << relative;
        }
        QCOMPARE(qint64(record.files.size()), result.tally.files);
        for (int n = 1; n <= record.media.size(); ++n) {
            const RecordedMedium& m = record.media[n - 1];
            QCOMPARE(m.number, n);
            QCOMPARE(m.capacity.value_or(0), qint64(1440) * 1024);
            QStringList held = shelf[n - 1].keys();
            QStringList in = recorded.value(n);
            held.sort();
            in.sort();
            QCOMPARE(in, held); // all a medium holds, and nothing else
            if (n < record.media.size() || !abort)
                QVERIFY2(!m.finished.isEmpty(), qPrintable(QString::number(n)));
        }
        QVERIFY(record.media.size() >= 3 || abort);
    }

private:
    static QByteArray FormatTime(qint64 utc)
    {
        return QDateTime::fromSecsSinceEpoch(utc, Qt::UTC).toString(u"yyyy/MM/dd-HH:mm:ss"_s).toLatin1();
    }
};

BRINDLEMAR_TEST_MAIN_WITH(QCoreApplication, MediaRecordTest)
#include "tst_mediarecord.moc"
