// History lines, their lookup, and the caption's estimate of the next exchange.
#include "support/AppError.h"
#include "support/History.h"
#include "support/HistoryLines.h"
#include "support/stru3.h"
#include "tests/harness/TestMain.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <ctime>
#include <limits>
#include <sys/stat.h>

// Checks how history lines are written, read back and looked up, and how the time of the next
// exchange is worked out. A line is path, size and UTC time joined by commas, and it is compared
// byte for byte. HistoryLines collects such lines from whole text, from pieces closed by endText,
// or from a file, and take() removes one matching line per call, so the tests empty a history to
// prove what it held. Expected texts are literals, except where gmtime_r or SplitLines serves as
// the reference.
class HistoryTest : public QObject {
    Q_OBJECT
private slots:
    // Runs before the tests. Tokyo is nine hours ahead of UTC, so a formatter that used local time
    // would print 1970/01/01-09:00:00 for time 0 and fail.
    void initTestCase()
    {
        // Lines are UTC whatever the local time zone says.
        qputenv("TZ", "Asia/Tokyo");
        // Makes the C library read the changed TZ.
        tzset();
    }

    void formatLogLine_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<quint64>("size");
        QTest::addColumn<qint64>("time");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("example") << QByteArray("/SRC/DOC/A.TXT") << quint64(1536) << qint64(899607845)
                                 << QByteArray("/SRC/DOC/A.TXT,1536,1998/07/05-03:04:05");
        QTest::newRow("size 0") << QByteArray("/a") << quint64(0) << qint64(0) << QByteArray("/a,0,1970/01/01-00:00:00");
        // The size is 2^32 + 5; cut to 32 bits it would print as 5.
        QTest::newRow("4 GiB and more in full") << QByteArray("/big.iso") << quint64(4294967301ull) << qint64(1700000000)
                                                << QByteArray("/big.iso,4294967301,2023/11/14-22:13:20");
        // Commas in the path are not escaped, so only the last two commas of a line separate its
        // fields.
        QTest::newRow("commas kept") << QByteArray("/a,b/c,d.txt") << quint64(7) << qint64(1000000000)
                                     << QByteArray("/a,b/c,d.txt,7,2001/09/09-01:46:40");
        QTest::newRow("past 2038") << QByteArray("/f") << quint64(1) << qint64(4102444800)
                                   << QByteArray("/f,1,2100/01/01-00:00:00");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("/\x83\x65.txt") << quint64(2) << qint64(86399)
                                                  << QByteArray("/\x83\x65.txt,2,1970/01/01-23:59:59");
        // This is 2^64 - 1, which a signed conversion would print as -1.
        QTest::newRow("the largest size") << QByteArray("/s") << quint64(18446744073709551615ull) << qint64(0)
                                          << QByteArray("/s,18446744073709551615,1970/01/01-00:00:00");
        // Times before 1970 round down to the earlier day: -1 is the last second of 1969, not a
        // negative time of day.
        QTest::newRow("before 1970") << QByteArray("/old") << quint64(3) << qint64(-1)
                                     << QByteArray("/old,3,1969/12/31-23:59:59");
        QTest::newRow("a year of five digits") << QByteArray("/far") << quint64(4) << qint64(253402300800)
                                               << QByteArray("/far,4,10000/01/01-00:00:00");
        // A time beyond the calendar's range still gives a line, with zeros in place of the date
        // and time.
        QTest::newRow("a time no calendar holds") << QByteArray("/x") << quint64(5) << std::numeric_limits<qint64>::max()
                                                  << QByteArray("/x,5,0000/00/00-00:00:00");
    }
    void formatLogLine()
    {
        QFETCH(QByteArray, path);
        QFETCH(quint64, size);
        QFETCH(qint64, time);
        QFETCH(QByteArray, line);
        QCOMPARE(FormatLogLine(path, FindData{0x20, size, time}), line);
        // Appended after lines already there, as a search gathers them.
        QByteArray lines("/before,1,2000/01/01-00:00:00");
        // No separator is added: the new line follows the old text directly, so line ends are the
        // caller's business.
        AppendLogLine(lines, path, FindData{0x20, size, time});
        QCOMPARE(lines, "/before,1,2000/01/01-00:00:00" + line);
    }

    void formatUtcTime_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QByteArray>("text");
        const QByteArray none("0000/00/00-00:00:00");
        QTest::newRow("the largest time") << std::numeric_limits<qint64>::max() << none;
        QTest::newRow("the smallest time") << std::numeric_limits<qint64>::min() << none;
        QTest::newRow("last second of year 2^31 - 1") << qint64(67767976233532799) << QByteArray("2147483647/12/31-23:59:59");
        // The year no longer fits a signed 32-bit integer here, yet it must not turn negative.
        QTest::newRow("first second of year 2^31") << qint64(67767976233532800) << QByteArray("2147483648/01/01-00:00:00");
        // The range is that of struct tm, which counts years from 1900 in an int: 2147483647 +
        // 1900 = 2147485547.
        QTest::newRow("last second the calendar holds") << qint64(67768036191676799) << QByteArray("2147485547/12/31-23:59:59");
        QTest::newRow("one second beyond it") << qint64(67768036191676800) << none;
        // The lower end of the same range: -2147483648 + 1900 = -2147481748.
        QTest::newRow("first second the calendar holds") << qint64(-67768040609740800) << QByteArray("-2147481748/01/01-00:00:00");
        QTest::newRow("one second before it") << qint64(-67768040609740801) << none;
        QTest::newRow("a second before 1970") << qint64(-1) << QByteArray("1969/12/31-23:59:59");
        QTest::newRow("1900") << qint64(-2208988800) << QByteArray("1900/01/01-00:00:00");
        QTest::newRow("year 0") << qint64(-62167219200) << QByteArray("0000/01/01-00:00:00");
        // The sign stands before four full digits. A plain %04d would count it in the width and
        // give -001.
        QTest::newRow("year -1") << qint64(-62167219201) << QByteArray("-0001/12/31-23:59:59");
        QTest::newRow("year 9999") << qint64(253402300799) << QByteArray("9999/12/31-23:59:59");
        QTest::newRow("year 10000: five digits") << qint64(253402300800) << QByteArray("10000/01/01-00:00:00");
        QTest::newRow("a leap day") << qint64(951782400) << QByteArray("2000/02/29-00:00:00");
        // 2100 divides by 100 but not by 400, so February 28 is followed directly by March 1; 2000
        // and 1600 do have their leap day.
        QTest::newRow("no leap day in 2100") << qint64(4107542400) << QByteArray("2100/03/01-00:00:00");
        QTest::newRow("the last second of a leap year") << qint64(1483228799) << QByteArray("2016/12/31-23:59:59");
        QTest::newRow("a leap day before 1970") << qint64(-2077702185) << QByteArray("1904/02/29-12:30:15");
        QTest::newRow("year 1600, a leap year") << qint64(-11670998400) << QByteArray("1600/02/29-00:00:00");
    }
    void formatUtcTime()
    {
        QFETCH(qint64, seconds);
        QFETCH(QByteArray, text);
        QCOMPARE(FormatUtcTime(seconds), text);
    }

    // Every day of the years of four digits, each at another time of day, as the C
    // library's calendar gives it.
    void formatUtcTimeAsTheCLibrary()
    {
        const qint64 first = -62167219200; // 0000/01/01-00:00:00
        // 315569520000 seconds / 86400 = 3652425 days, which is 10000 years of 365.2425 days with
        // nothing left over.
        const qint64 days = (253402300800 - first) / 86400;
        for (qint64 day = 0; day < days; ++day) {
            // 7919 shares no factor with 86400, so the time of day runs through every second
            // before it repeats: day 0 is at 00:00:00, day 1 at 02:11:59.
            const qint64 seconds = first + day * 86400 + (day * 7919) % 86400;
            const time_t t = static_cast<time_t>(seconds);
            struct tm utc;
            QVERIFY(gmtime_r(&t, &utc));
            char expected[80];
            std::snprintf(expected, sizeof expected, "%04d/%02d/%02d-%02d:%02d:%02d", utc.tm_year + 1900,
                          utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
            const QByteArray text = FormatUtcTime(seconds);
            if (text != expected)
                QFAIL(qPrintable(QStringLiteral("%1: %2, not %3")
                                     .arg(seconds)
                                     .arg(QString::fromLatin1(text), QString::fromLatin1(expected))));
        }
    }

    // The text mixes CRLF, LF and CR as line ends, and the CRLF at its very end adds no empty
    // line, which leaves 4 lines. A take() that fails must remove nothing, or the successful ones
    // after it would miss.
    void recordedLinesAnswerOnce()
    {
        HistoryLines history;
        history.addText("/S/A.TXT,1,2000/01/01-00:00:00\r\n/s/b.txt,2,2000/01/01-00:00:00\n"
                        "/s/b.txt,2,2000/01/01-00:00:00\r/x/\xe3\x81\x82\xc3\x84,3,T\r\n");
        QCOMPARE(history.size(), 4);
        QVERIFY(!history.take("/s/a.txt,1,2000/01/01-00:00:00")); // another case, another file
        QVERIFY(history.take("/S/A.TXT,1,2000/01/01-00:00:00"));
        QVERIFY(!history.take("/S/A.TXT,1,2000/01/01-00:00:00")); // used up
        QVERIFY(!history.take("/S/B.TXT,2,2000/01/01-00:00:00"));
        QVERIFY(history.take("/s/b.txt,2,2000/01/01-00:00:00"));
        QVERIFY(history.take("/s/b.txt,2,2000/01/01-00:00:00")); // recorded twice
        QVERIFY(!history.take("/s/b.txt,2,2000/01/01-00:00:00"));
        QVERIFY(!history.take("/s/b.txt,2,2000/01/01-00:00:01"));
        QVERIFY(!history.take("/x/\xe3\x81\x82\xc3\xa4,3,T")); // \xc3\xa4 is not \xc3\x84
        QVERIFY(history.take("/x/\xe3\x81\x82\xc3\x84,3,T"));
        QCOMPARE(history.size(), 0);
    }

    // Lines that differ only in letter case answer for different files, in every script.
    void letterCaseCounts_data()
    {
        QTest::addColumn<QByteArray>("recorded");
        QTest::addColumn<QByteArray>("line");
        QTest::newRow("ASCII name") << QByteArray("/src/Report.txt,5,T") << QByteArray("/src/report.txt,5,T");
        QTest::newRow("ASCII folder") << QByteArray("/SRC/a,5,T") << QByteArray("/src/a,5,T");
        QTest::newRow("beyond ASCII") << QByteArray("/\xc3\x84,1,T") << QByteArray("/\xc3\xa4,1,T");
        QTest::newRow("Greek sigma") << QByteArray("/\xce\xa3,1,T") << QByteArray("/\xcf\x83,1,T");
        // The literal is split because A and a are hex digits and would otherwise be read as part
        // of the \xa0 escape.
        QTest::newRow("not UTF-8") << QByteArray("/\x82\xa0" "A,1,T") << QByteArray("/\x82\xa0" "a,1,T");
    }
    void letterCaseCounts()
    {
        QFETCH(QByteArray, recorded);
        QFETCH(QByteArray, line);
        HistoryLines history;
        history.addText(recorded + "\r\n");
        // The miss comes first, so the hit after it also proves that a failed lookup leaves the
        // recorded line in place.
        QVERIFY(!history.take(line));
        QVERIFY(history.take(recorded));
        QCOMPARE(history.size(), 0);
    }

    void namesThatAreNotUtf8StayApart()
    {
        // Two Shift-JIS names of one length are two lines.
        HistoryLines history;
        history.addText("/\xb1.txt,1,T\r\n");
        // Neither byte is valid UTF-8 on its own. Decoded to text, both would become the same
        // replacement character and the two names would match.
        QVERIFY(!history.take("/\xb2.txt,1,T"));
        QVERIFY(history.take("/\xb1.txt,1,T"));
    }

    // However the text is cut into pieces, the recorded lines are those of the whole text.
    void piecesGiveTheSameLines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("every kind of line end") << QByteArray("A\r\nb\rC\nd\r\n\r\n\n\r\rE\r\r\nf");
        // A CR at the end of a piece may be the first half of a CRLF; only endText settles that
        // nothing follows.
        QTest::newRow("final CR") << QByteArray("a\r\nb\r");
        QTest::newRow("only ends") << QByteArray("\r\n\r\r\n\n");
        QTest::newRow("characters of several bytes") << QByteArray("/\xc3\x84,1\r\n/\xe6\x97\xa5\xc3\x84\r\n\xf0\x9f\x98\x80X");
        QTest::newRow("bytes that are not UTF-8") << QByteArray("/\x82\xa0.TXT\r\n/\xb1\r\xe6\x97\r\n\xc3");
        QTest::newRow("lines that differ in case") << QByteArray("/a/B.txt,1\r\n/A/b.TXT,1\r\n/a/b.txt,1");
    }
    void piecesGiveTheSameLines()
    {
        QFETCH(QByteArray, text);
        const QList<QByteArray> expected = SplitLines(text);
        // Uses the history up. The size check catches surplus lines, and the loop catches missing
        // or altered ones; a line expected twice has to be recorded twice.
        auto takesExactly = [&](HistoryLines& history) {
            if (history.size() != expected.size())
                return false;
            for (const QByteArray& line : expected)
                if (!history.take(line))
                    return false;
            return history.size() == 0;
        };
        HistoryLines whole;
        whole.addText(text);
        QVERIFY(takesExactly(whole));
        // Both ends are included, so an empty first piece and an empty last piece are tried as
        // well. A cut between CR and LF must not produce an extra line, and one inside a character
        // must not change its bytes.
        for (qsizetype at = 0; at <= text.size(); ++at) {
            HistoryLines two;
            two.addPiece(QByteArrayView(text).first(at));
            two.addPiece(QByteArrayView(text).sliced(at));
            two.endText();
            QVERIFY2(takesExactly(two), qPrintable(QStringLiteral("cut at %1").arg(at)));
        }
        HistoryLines bytes;
        // The view points at the loop's own copy of the byte, gone after each turn, so this also
        // needs addPiece to copy whatever it holds back.
        for (const char c : std::as_const(text))
            bytes.addPiece(QByteArrayView(&c, 1));
        bytes.endText();
        QVERIFY(takesExactly(bytes));
    }

    void addFileInPieces()
    {
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("h.log")));
        QByteArray text;
        for (int i = 0; i < 100000; ++i)
            text += "/src/\xc3\x84/" + QByteArray::number(i) + ".txt,123,2000/01/01-00:00:00\r\n";
        // Lines of 39 to 43 bytes make 4288890 in all; this guards against a larger piece size
        // that would let the file be read in too few pieces to test anything.
        QVERIFY(text.size() > 4 * HistoryLines::kPieceBytes);
        QFile file(QFile::decodeName(path));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
        // Writes out what is still buffered before addFile opens the file by its path.
        file.close();

        HistoryLines history;
        int turns = 0;
        // The callback is asked as the pieces are read, and true means go on; here it only counts
        // the calls.
        history.addFile(path, [&] { return ++turns > 0; });
        QVERIFY(turns >= text.size() / HistoryLines::kPieceBytes);
        QCOMPARE(history.size(), 100000);
        QVERIFY(!history.take("/SRC/\xc3\x84/0.TXT,123,2000/01/01-00:00:00"));
        for (int i = 0; i < 100000; ++i)
            QVERIFY(history.take("/src/\xc3\x84/" + QByteArray::number(i) + ".txt,123,2000/01/01-00:00:00"));

        // Stopped after the first piece: its whole lines, and no line cut short.
        HistoryLines stopped;
        stopped.addFile(path, [] { return false; });
        // Each LF within the first piece ends one whole line. The remainder after the last one is
        // dropped, since recording it would add a line that the file does not contain.
        QCOMPARE(stopped.size(), text.first(HistoryLines::kPieceBytes).count('\n'));
    }

    void addFileThatCannotBeRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("missing") << "missing";
        QTest::newRow("folder") << "folder";
        // Opening a FIFO that has no writer normally blocks, so a plain open would hang the test
        // instead of failing.
        QTest::newRow("FIFO") << "fifo";
    }
    void addFileThatCannotBeRead()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bad.log")));
        if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(QFile::decodeName(path)));
        if (kind == QLatin1String("fifo"))
            QVERIFY(mkfifo(path.constData(), 0600) == 0);
        HistoryLines history;
        try {
            history.addFile(path);
            QFAIL("no error");
        } catch (const AppError& error) {
            // The error must name the file, so that the user can tell which one could not be read.
            QVERIFY2(error.message().contains(QFile::decodeName(path)), qPrintable(error.message()));
        }
        QCOMPARE(history.size(), 0);
    }

    void exchangeTime_data()
    {
        QTest::addColumn<QString>("now");
        QTest::addColumn<quint32>("start");
        QTest::addColumn<quint32>("tick");
        QTest::addColumn<QString>("expected");
        QTest::newRow("same hour") << "10:15" << quint32(1000) << quint32(1000 + 20 * 60000) << "10:35";
        QTest::newRow("past midnight") << "23:50" << quint32(0) << quint32(25 * 60000) << "00:15";
        // The start is 2^32 - 60000, one minute before the counter wraps, and the tick is five
        // minutes after it: 360000 ms, or 6 minutes.
        QTest::newRow("tick count wrapped") << "08:00" << quint32(0xFFFFFFFFu - 59999) << quint32(5 * 60000) << "08:06";
        QTest::newRow("no time at all") << "00:00" << quint32(7) << quint32(7) << "00:00";
    }
    void exchangeTime()
    {
        QFETCH(QString, now);
        QFETCH(quint32, start);
        QFETCH(quint32, tick);
        QFETCH(QString, expected);
        const QDateTime at(QDate(2026, 12, 20), QTime::fromString(now, QStringLiteral("hh:mm")));
        // The difference is taken in unsigned 32-bit arithmetic, which stays right across one wrap
        // of the counter. The date serves only to build a QDateTime, as the result holds just
        // hours and minutes.
        QCOMPARE(ExchangeTime(at, tick - start), expected);
    }
};

BRINDLEMAR_TEST_MAIN(HistoryTest)
#include "tst_history.moc"
