// The settings readers and writer: ReadIniText, UnquoteText, comma text and the INI service.
#include "support/CommaText.h"
#include "support/IniFile.h"
#include "support/Settings.h"
#include "support/stru3.h"
#include "tests/harness/TestMain.h"

#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// A field of /proc/self/status in bytes ("VmHWM", the peak resident memory; "VmRSS", the
// present one); -1 when there is none.
qint64 memoryStatus(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line looks like "VmRSS:   1234 kB": the blanks after the colon are trimmed, the first word
    // is the number, and 1024 turns it into bytes. Matching the colon too keeps a field from
    // matching a longer name.
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

// Starts the peak resident memory afresh at the present one; false where the kernel does not.
bool resetPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    // clear_refs takes the value 5 as the order to reset the peak. QFile buffers the write, so a
    // refusal by the kernel may come out only in flush().
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1 && clear.flush();
}
}

// The slots share one temporary folder and the counter count, which keeps the file names made from
// it distinct, so a row cannot see what another wrote. The slots that write compare the bytes of
// the file as well as the values read back.
class SettingsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    // Makes a new file with exactly these bytes; without the Text flag, line ends are written as
    // given.
    QString file(const QByteArray& content)
    {
        const QString name = dir.filePath(QStringLiteral("s%1.INI").arg(++count));
        QFile f(name);
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return name;
    }
    // Gives the raw bytes, so that the tests can tell CR LF from LF.
    QByteArray contents(const QString& name)
    {
        QFile f(name);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    int count = 0;

private slots:
    void readIniText_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("found") << QByteArray("[Program]\r\nListMask=*.txt\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("*.txt");
        // DEF in the last column means that the key was not found: readIniText() passes it as the
        // default. A key with nothing after its = is found and gives the empty text.
        QTest::newRow("empty value is not the default") << QByteArray("[Program]\r\nListMask=\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("");
        QTest::newRow("value runs to the end, = included") << QByteArray("[Program]\nListMask=*.txt,a=b\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("*.txt,a=b");
        // Names as the INI-file service finds them: letter case and blanks around them do not count.
        QTest::newRow("header in another case") << QByteArray("[program]\r\nListMask=x\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("x");
        QTest::newRow("key in another case") << QByteArray("[Program]\r\nLISTMASK=x\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("x");
        QTest::newRow("blank before = names the same key") << QByteArray("[Program]\r\nListMask =x\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("x");
        // Blanks around the key are dropped, those after the = stay in the value.
        QTest::newRow("the value as it stands") << QByteArray("[Program]\r\n ListMask = *.c \r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray(" *.c ");
        QTest::newRow("key before any header") << QByteArray("ListMask=x\r\n[Program]\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("DEF");
        QTest::newRow("key in another section") << QByteArray("[Sound]\r\nListMask=x\r\n[Program]\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("DEF");
        // The search ends at the next header, even when it bears the same name, so the key in the
        // second [Program] is not found.
        QTest::newRow("only the first section") << QByteArray("[Program]\r\nA=1\r\n[Program]\r\nListMask=x\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("DEF");
        QTest::newRow("only the first section, in any case") << QByteArray("[PROGRAM]\r\nA=1\r\n[Program]\r\nListMask=x\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("DEF");
        QTest::newRow("first key wins") << QByteArray("[Program]\r\nListMask=1\r\nListMask=2\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("1");
        // Without the closing bracket the line is an ordinary one and the section goes on; taken
        // as a header it would hide ListMask.
        QTest::newRow("a line that only opens a bracket is no header") << QByteArray("[Program]\r\n[junk\r\nListMask=x\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("x");
        QTest::newRow("a header with blanks ends the section") << QByteArray("[Program]\r\n [Sound] \r\nListMask=x\r\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("DEF");
        // A single CR ends a line as well; otherwise the whole file would be one line and no
        // header would be found.
        QTest::newRow("CR-only line ends") << QByteArray("[Sound]\rA=1\rDiskFullBeep=s440:100\r") << QByteArray("Sound") << QByteArray("DiskFullBeep") << QByteArray("s440:100");
        QTest::newRow("garbage and binary lines") << QByteArray("\x01\x02garbage\n\xff\xfe\n[Program]\nnoise\nListMask=*.c\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("*.c");
        QTest::newRow("a line of 1 MB") << (QByteArray("[Program]\n") + QByteArray(1 << 20, 'x') + "\nListMask=*.h\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("*.h");
        QTest::newRow("header with blanks") << QByteArray(" [ Program ] \nListMask=x\n") << QByteArray("Program") << QByteArray("ListMask") << QByteArray("x");
    }
    void readIniText()
    {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, section);
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, expected);
        QCOMPARE(ReadIniText(file(content), section, key, "DEF"), expected);
    }
    void readIniTextMissingFile()
    {
        QCOMPARE(ReadIniText(dir.filePath(QStringLiteral("none.INI")), "Program", "ListMask", "*.*"), QByteArray("*.*"));
    }

    void unquoteText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("empty") << QByteArray("") << QByteArray("");
        QTest::newRow("plain kept") << QByteArray("C:/a.wav") << QByteArray("C:/a.wav");
        QTest::newRow("quoted") << QByteArray("\"/s/alarm.wav\"") << QByteArray("/s/alarm.wav");
        // Between the outer quotes each doubled quote stands for one: ""x"" becomes "x".
        QTest::newRow("doubled quote") << QByteArray("\"s440:100 \"\"x\"\"\"") << QByteArray("s440:100 \"x\"");
        QTest::newRow("one quote") << QByteArray("\"") << QByteArray("");
        QTest::newRow("two quotes") << QByteArray("\"\"") << QByteArray("");
        // Quotes are taken off only when the text both begins and ends with one.
        QTest::newRow("quote at one end only") << QByteArray("\"abc") << QByteArray("\"abc");
        // The text begins and ends with a quote, but the single one after abc already closes it,
        // so def is dropped.
        QTest::newRow("text after closing quote dropped") << QByteArray("\"abc\"def\"") << QByteArray("abc");
    }
    void unquoteText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, expected);
        QCOMPARE(UnquoteText(text, '"'), expected);
    }
    void quoteRoundTrip()
    {
        // Quoting doubles the inner quotes and unquoting halves them again; a"b""c has one alone
        // and two in a row, so both counts must survive.
        for (const QByteArray& text : {QByteArray(""), QByteArray("s440:100"), QByteArray("a\"b\"\"c")})
            QCOMPARE(UnquoteText(QuoteText(text, '"'), '"'), text);
        QCOMPARE(QuoteText("", '"'), QByteArray("\"\""));
    }

    void readCommaText_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("comma") << QByteArray("*.txt,*.doc") << QStringList{u"*.txt"_s, u"*.doc"_s};
        QTest::newRow("blank") << QByteArray("*.txt *.doc") << QStringList{u"*.txt"_s, u"*.doc"_s};
        // Line ends separate items as blanks do; CR LF together make one separation, and the last
        // one adds no empty item.
        QTest::newRow("one per line") << QByteArray("*.txt\r\n*.doc\r\n") << QStringList{u"*.txt"_s, u"*.doc"_s};
        QTest::newRow("quoted with blank and comma") << QByteArray("\"a b,c\",d") << QStringList{u"a b,c"_s, u"d"_s};
        QTest::newRow("doubled quote") << QByteArray("\"a\"\"b\"") << QStringList{u"a\"b"_s};
        QTest::newRow("two commas give an empty item") << QByteArray("a,,b") << QStringList{u"a"_s, u""_s, u"b"_s};
        QTest::newRow("leading comma") << QByteArray(",a") << QStringList{u""_s, u"a"_s};
        // A comma ends the item before it, so "a," is one item and "a,," is two, the second empty.
        // WriteCommaText() has to allow for this.
        QTest::newRow("final comma gives none") << QByteArray("a,") << QStringList{u"a"_s};
        QTest::newRow("two final commas give one empty item") << QByteArray("a,,") << QStringList{u"a"_s, u""_s};
        QTest::newRow("blanks only") << QByteArray(" \r\n\t ") << QStringList{};
        // The length 7 is given because the constructor would otherwise stop at the zero byte
        // itself, and the reader would not be tested.
        QTest::newRow("zero byte ends") << QByteArray("a,b\0c,d", 7) << QStringList{u"a"_s, u"b"_s};
        QTest::newRow("unclosed quote keeps what came before") << QByteArray("*.c,\"*.h") << QStringList{u"*.c"_s, u"*.h"_s};
    }
    void readCommaText()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, expected);
        QCOMPARE(ReadCommaText(text), expected);
    }
    void writeCommaText_data()
    {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << QStringList{u"*.*"_s} << "*.*";
        QTest::newRow("joined") << QStringList{u"*.txt"_s, u"*.doc"_s} << "*.txt,*.doc";
        QTest::newRow("blank quoted") << QStringList{u"a b"_s, u"c"_s} << "\"a b\",c";
        QTest::newRow("quote doubled") << QStringList{u"a\"b"_s} << "\"a\"\"b\"";
        QTest::newRow("one empty item") << QStringList{u""_s} << "\"\"";
        QTest::newRow("no items") << QStringList{} << "";
        // Written bare, the last empty item would vanish on reading, since "a," reads as one item;
        // hence the quotes. Empty items before the last need none, as the next row shows.
        QTest::newRow("last item empty") << QStringList{u"a"_s, u""_s} << "a,\"\"";
        QTest::newRow("last two items empty") << QStringList{u"a"_s, u""_s, u""_s} << "a,,\"\"";
        QTest::newRow("two empty items") << QStringList{u""_s, u""_s} << ",\"\"";
    }
    void writeCommaText()
    {
        QFETCH(QStringList, items);
        QFETCH(QString, expected);
        QCOMPARE(WriteCommaText(items), expected);
        QCOMPARE(ReadCommaText(expected.toUtf8()), items);
    }

    void iniReadRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("delay");
        QTest::addColumn<bool>("playBeep");
        QTest::newRow("section in another case") << QByteArray("[SOUND]\r\nPlayBeep=0\r\nDelaySecond=7\r\n") << 7 << false;
        QTest::newRow("key in another case") << QByteArray("[Sound]\r\ndelaysecond=3\r\n") << 3 << true;
        // The defaults passed below are 0 and true. A value that is not wholly a number falls back
        // to them, so abc gives 0, and 12abc gives 0 as well, not 12.
        QTest::newRow("not a number gives the default") << QByteArray("[Sound]\r\nDelaySecond=abc\r\nPlayBeep=yes\r\n") << 0 << true;
        QTest::newRow("number with junk gives the default") << QByteArray("[Sound]\r\nDelaySecond=12abc\r\n") << 0 << true;
        QTest::newRow("first section of a name") << QByteArray("[Sound]\nDelaySecond=1\n[Sound]\nDelaySecond=2\n") << 1 << true;
        // A whole number other than 0 counts as true, a negative one too.
        QTest::newRow("any whole number is true") << QByteArray("[Sound]\nPlayBeep=-5\n") << 0 << true;
        QTest::newRow("LF-only") << QByteArray("[Sound]\nPlayBeep=0\nDelaySecond=9") << 9 << false;
    }
    void iniReadRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, delay);
        QFETCH(bool, playBeep);
        IniFile ini(file(content));
        QCOMPARE(ini.ReadInteger("Sound", "DelaySecond", 0), delay);
        QCOMPARE(ini.ReadBool("Sound", "PlayBeep", true), playBeep);
    }

    void iniWriteRules_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        // A null array, unlike an empty one, tells iniWriteRules() not to make the file, so the
        // writer has to create it.
        QTest::newRow("new file") << QByteArray() << QByteArray("[Sound]\r\nDelaySecond=3\r\n");
        // Only the value changes: the comment, the line without = and the mixed line ends stay as
        // they were.
        QTest::newRow("replaced in place, other lines kept")
            << QByteArray("; comment\r\n[Sound]\r\nDelaySecond=1\r\nodd line\nx=y\r\n")
            << QByteArray("; comment\r\n[Sound]\r\nDelaySecond=3\r\nodd line\nx=y\r\n");
        QTest::newRow("key in another case replaced")
            << QByteArray("[SOUND]\r\ndelaysecond=1\r\n") << QByteArray("[SOUND]\r\ndelaysecond=3\r\n");
        // The new line goes after the section's last key and before the blank line that parts it
        // from [Position].
        QTest::newRow("added at the end of its section")
            << QByteArray("[Sound]\r\nPlayBeep=1\r\n\r\n[Position]\r\nTop=0\r\n")
            << QByteArray("[Sound]\r\nPlayBeep=1\r\nDelaySecond=3\r\n\r\n[Position]\r\nTop=0\r\n");
        // Top=0 has no line end; one must be added first, or the new header would run on from it.
        QTest::newRow("section added at the end of the file")
            << QByteArray("[Position]\r\nTop=0") << QByteArray("[Position]\r\nTop=0\r\n[Sound]\r\nDelaySecond=3\r\n");
        // The zero byte needs the explicit length 3; a writer that treats lines as C strings or as
        // UTF-8 would damage this line.
        QTest::newRow("binary lines untouched")
            << QByteArray("\xff\x00\x01", 3) + "\n[Sound]\r\nDelaySecond=0\r\n"
            << QByteArray("\xff\x00\x01", 3) + "\n[Sound]\r\nDelaySecond=3\r\n";
    }
    void iniWriteRules()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        const QString name = before.isNull() ? dir.filePath(QStringLiteral("new%1.INI").arg(++count)) : file(before);
        {
            // Nothing calls Save() here: the destructor writes the file, so the block must end
            // before the bytes are compared.
            IniFile ini(name);
            ini.WriteInteger("Sound", "DelaySecond", 3);
        }
        QCOMPARE(contents(name), after);
    }
    void iniValueForms()
    {
        const QString name = dir.filePath(QStringLiteral("forms.INI"));
        {
            // Sections are laid down in the order of their first write, and a later key joins its
            // section: LogFolder is written after PlayBeep but lands under [Program].
            IniFile ini(name);
            ini.WriteBool("Program", "FolderSort", true);
            ini.WriteBool("Sound", "PlayBeep", false);
            ini.WriteInteger("Position", "Left", -12);
            ini.WriteString("Program", "LogFolder", "/home/ann/log/");
            ini.WriteString("Sound", "DiskFullBeep", QuoteText("", '"'));
        }
        QCOMPARE(contents(name), QByteArray("[Program]\r\nFolderSort=1\r\nLogFolder=/home/ann/log/\r\n"
                                            "[Sound]\r\nPlayBeep=0\r\nDiskFullBeep=\"\"\r\n"
                                            "[Position]\r\nLeft=-12\r\n"));
        IniFile again(name);
        QCOMPARE(again.ReadInteger("Position", "Left", 0), -12);
        // The reader leaves quotes alone; taking them off is the part of UnquoteText(). So a
        // quoted empty text stays distinct from a missing key.
        QCOMPARE(ReadIniText(name, "Sound", "DiskFullBeep", "x"), QByteArray("\"\""));
    }

    // A text that begins with U+FEFF (a byte order mark, or a zero-width no-break space that
    // a user pasted) is a character of the text: written by OK, it reads back whole, through
    // either reader.
    void byteOrderMarkInValues()
    {
        const QString bom(QChar(0xFEFF));
        const QString name = dir.filePath(QStringLiteral("bom%1.INI").arg(++count));
        const SettingsStore store({QString(), name});
        ProgramSettings program;
        program.FLogFolder = bom + QStringLiteral("/srv/log/");
        SoundSettings sound;
        sound.FWaveFile = bom + QStringLiteral("/srv/a.wav");
        // Two marks in a row, so that a reader that drops just the leading one is caught.
        sound.FBeepText = bom + bom + QStringLiteral("s440:100");
        QVERIFY(store.Write(program));
        QVERIFY(store.Write(sound));
        QStringList unreadable;
        Settings read = store.Read(&unreadable);
        QCOMPARE(read.program.FLogFolder, program.FLogFolder);
        QCOMPARE(read.sound.FWaveFile, sound.FWaveFile);
        QCOMPARE(read.sound.FBeepText, sound.FBeepText);

        // The mask list, which only a hand-written file holds.
        const QByteArray mark("\xEF\xBB\xBF");
        // Both items of the list begin with a mark, and the second is nothing but the mark; it
        // must remain an item and not shrink to an empty one.
        const SettingsStore byHand({QString(), file("[Program]\r\nListMask=" + mark + "*.txt," + mark + "\r\n")});
        read = byHand.Read(&unreadable);
        QCOMPARE(read.masks, (QStringList{bom + u"*.txt"_s, bom}));
    }

    // A settings file of 10 MB of empty lines is read (at start) and written (by OK) in a few
    // times its size: not one array for each line, nor the file split again for each key.
    void settingsFileOfManyLines_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("read at start") << false;
        QTest::newRow("OK of the program settings") << true;
    }
    void settingsFileOfManyLines()
    {
        QFETCH(bool, write);
        const qsizetype size = 10 << 20;
        const QString name = file(QByteArray(size, '\n') + "[Program]\nListMask=*.c\nLogFolder=/srv/log/\n"
                                  "[Sound]\nDiskFullBeep=\"s440:100\"\n");
        const SettingsStore store({QString(), name});
        // Reset only after the file is made, because building its content has already raised the
        // peak.
        if (!resetPeakMemory() || memoryStatus("VmHWM") < 0)
            QSKIP("the kernel keeps no peak resident memory that can be reset");
        // The growth is the new peak less this present size, so what the process held before does
        // not count.
        const qint64 before = memoryStatus("VmRSS");
        QStringList unreadable;
        Settings read;
        ProgramSettings program;
        program.FLogFolder = u"/srv/new/"_s;
        if (write)
            QVERIFY(store.Write(program));
        else
            read = store.Read(&unreadable);
        // Taken at once: contents() and the comparison below load the file again and would raise
        // the peak.
        const qint64 growth = memoryStatus("VmHWM") - before;
#if defined(__SANITIZE_ADDRESS__)
        // The address sanitizer keeps freed blocks in its quarantine, and a shadow of each.
        const qint64 bound = 24 * size;
#else
        // 6 times 10 MB is 60 MB. One QByteArray object for each line, 24 bytes on a 64-bit
        // platform, would alone take 240 MB.
        const qint64 bound = 6 * size;
#endif
        QVERIFY2(growth < bound, qPrintable(u"the peak resident memory grew by %1 MB"_s.arg(growth >> 20)));
        if (write) {
            // ListMask stays as it was, since it is not among the keys written. The added lines
            // end in CR LF, while the old ones keep their LF, even LogFolder with its new value.
            QVERIFY(contents(name) == QByteArray(size, '\n') + "[Program]\nListMask=*.c\nLogFolder=/srv/new/\n"
                    "FolderSort=0\r\nVerifyCopies=1\r\nWriteCatalogue=1\r\n[Sound]\nDiskFullBeep=\"s440:100\"\n"
                    "[Position]\r\nLeft=0\r\nTop=0\r\nWidth=0\r\nHeight=0\r\n");
        } else {
            QCOMPARE(read.masks, QStringList{u"*.c"_s});
            QCOMPARE(read.program.FLogFolder, u"/srv/log/"_s);
            QCOMPARE(read.sound.FBeepText, u"s440:100"_s);
        }
    }

    // A value with a line break would add lines of its own: it is not written, the other
    // writes are, and Save() reports the failure once.
    void iniRefusesLineBreaks_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("otherWrite");
        QTest::newRow("LF, a key smuggled in") << QByteArray("/home/ann/log/\nListMask=*.exe") << true;
        QTest::newRow("CR") << QByteArray("/a\rb/") << true;
        QTest::newRow("CR LF, a section smuggled in") << QByteArray("/x/\r\n[Sound]\r\nPlayBeep=0") << true;
        // With nothing else to write, the file must stay as it was, byte for byte.
        QTest::newRow("LF at the end, nothing else written") << QByteArray("/home/ann/log/\n") << false;
    }
    void iniRefusesLineBreaks()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, otherWrite);
        const QByteArray before("[Program]\r\nLogFolder=/old/\r\n");
        const QString name = file(before);
        {
            IniFile ini(name);
            ini.WriteString("Program", "LogFolder", value);
            if (otherWrite)
                ini.WriteBool("Program", "FolderSort", true);
            // The refused value is not kept in memory either: reading the key still gives the old
            // one.
            QCOMPARE(ini.ReadString("Program", "LogFolder", "DEF"), QByteArray("/old/"));
            // The first call fails because of the refused value but still writes FolderSort where
            // it was set; it also clears the failure, so the second succeeds.
            QVERIFY(!ini.Save());
            QVERIFY(ini.Save());
        }
        QCOMPARE(contents(name), otherWrite ? before + "FolderSort=1\r\n" : before);
    }

    // Two instances of the program read the file, then each saves its own dialog's keys:
    // the later save keeps what the earlier one wrote.
    void iniSaveKeepsAnotherSave()
    {
        const QString name = file("[Position]\r\nLeft=1\r\n");
        IniFile sound(name);
        IniFile program(name);
        sound.WriteInteger("Sound", "DelaySecond", 5);
        program.WriteInteger("Position", "Left", 2);
        program.WriteBool("Program", "FolderSort", true);
        QVERIFY(sound.Save());
        // Save() puts only this object's own changes into the file as it stands now. Writing back
        // the content it first read would lose [Sound].
        QVERIFY(program.Save());
        QCOMPARE(contents(name), QByteArray("[Position]\r\nLeft=2\r\n[Sound]\r\nDelaySecond=5\r\n"
                                            "[Program]\r\nFolderSort=1\r\n"));
        QCOMPARE(program.ReadInteger("Sound", "DelaySecond", 0), 5);
    }

    // A save waits while another instance holds the file's lock (its save in progress), then
    // reads what that one wrote and adds its own keys.
    void iniSaveWaitsForAnotherSave()
    {
        const QString name = file("[Position]\r\nLeft=1\r\n");
        IniFile sound(name);
        sound.WriteInteger("Sound", "DelaySecond", 5);

        // A flock belongs to the opened file, not to the process, so this descriptor and the one
        // Save() locks exclude each other within one process.
        const int held = open(QFile::encodeName(name).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(held >= 0);
        QCOMPARE(flock(held, LOCK_EX), 0);
        std::atomic<bool> saved = false;
        // The thread may reach the lock before or after the file is replaced below; the result
        // must be the same, because the lock is held over the replacement.
        std::thread other([&] { saved = sound.Save(); });
        // The other instance writes its new file and puts it in place, as a save does.
        const QString next = name + QStringLiteral(".new");
        QFile f(next);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Position]\r\nLeft=2\r\n[Program]\r\nFolderSort=1\r\n");
        // Closed before the rename, so that the buffered bytes are in the file when it takes the
        // name.
        f.close();
        // The rename puts a new file under the name, while the lock is on the old one. A waiting
        // Save() must look at the name again, or it would work from Left=1.
        QVERIFY(std::rename(QFile::encodeName(next).constData(), QFile::encodeName(name).constData()) == 0);
        // Closing releases the lock. It must come before join(), or the test would wait without
        // end for a save that waits for it.
        close(held);
        other.join();
        QVERIFY(saved);
        QCOMPARE(contents(name), QByteArray("[Position]\r\nLeft=2\r\n[Program]\r\nFolderSort=1\r\n"
                                            "[Sound]\r\nDelaySecond=5\r\n"));
    }

    void groupDigits_data()
    {
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << "" << "";
        QTest::newRow("999") << "999" << "999";
        QTest::newRow("1000") << "1000" << "1,000";
        QTest::newRow("123456") << "123456" << "123,456";
        QTest::newRow("1234567") << "1234567" << "1,234,567";
        QTest::newRow("-1000") << "-1000" << "-1,000";
        // The sign is no digit for the grouping: with six digits after it, no comma follows the
        // minus.
        QTest::newRow("-123456") << "-123456" << "-123,456";
        QTest::newRow("2^63-1") << "9223372036854775807" << "9,223,372,036,854,775,807";
        // What stands before the blank goes, so 3456 remains and gives 3,456.
        QTest::newRow("blank and before dropped") << "12 3456" << "3,456";
    }
    void groupDigits()
    {
        QFETCH(QString, number);
        QFETCH(QString, expected);
        QCOMPARE(GroupDigits(number), expected);
    }
};

BRINDLEMAR_TEST_MAIN(SettingsTest)
#include "tst_settings.moc"

