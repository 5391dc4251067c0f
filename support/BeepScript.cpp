/*
 * Reads the notification's sound text into tone and wait commands. The parser lowers the text,
 * cuts it at the next "s" or "w", and hands each number to a strict integer reader. The first
 * unreadable number stops it, leaving the commands before it in the list and the bad text for the
 * error message.
 */
#include "support/BeepScript.h"
#include "support/stru3.h"

#include <algorithm>
#include <limits>

namespace {
QString lowerAsciiLetters(const QString& text)
{
    QString out = text;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return out;
}

int clampMs(int ms)
{
    return std::clamp(ms, 0, MaxBeepScriptMs);
}
}

bool IsWaveFile(const QString& text)
{
    // With "/x.wav/tone" the last dot belongs to a folder, so the text is no wave file.
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || text.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    return text.mid(dot).compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0;
}

int NextCommandAt(int posS, int posW)
{
    // The positions leave out the first character, hence the + 1: 5 and 3 give 4.
    if (posS != 0 && posW != 0)
        return std::min(posS, posW) + 1;
    if (posS != 0)
        return posS + 1;
    if (posW != 0)
        return posW + 1;
    return 1;
}

bool ReadScriptInteger(const QString& text, int* value)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == QLatin1Char(' '))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        negative = text[i++] == QLatin1Char('-');
    if (i == n)
        return false;
    qint64 magnitude = 0;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return false;
        magnitude = magnitude * 10 + (c - u'0');
        // Tested at each digit, so the 64-bit value cannot overflow. One more than the int maximum
        // passes here, for -2147483648; the test after the sign is applied refuses it as a
        // positive number.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1)
            return false;
    }
    const qint64 v = negative ? -magnitude : magnitude;
    if (v > std::numeric_limits<int>::max())
        return false;
    *value = static_cast<int>(v);
    return true;
}

QString BeepScript::errorText() const
{
    // Both texts go in with one arg call, so a "%2" typed in the script is not taken for a
    // placeholder.
    return QStringLiteral("'%1' は有効な整数値ではありません (ﾋﾞｰﾌﾟ音 \"%2\")").arg(badNumber, badCommand);
}

BeepScript ParseBeepScript(const QString& text)
{
    BeepScript script;
    const QString s = lowerAsciiLetters(text);
    auto readNumber = [&script](const QString& command, const QString& number, int* value) {
        if (ReadScriptInteger(number, value))
            return true;
        script.badCommand = command;
        script.badNumber = number;
        return false;
    };
    // The script is walked once: Pos is where the remaining script begins, NextS and NextW
    // the first "s" and "w" after its first character (-1 for none), found again only
    // once the walk has passed them.
    const qsizetype size = s.size();
    // Starting at 0 makes the first pass search for both letters; a -1 stays, so a missing letter
    // is not searched for again.
    qsizetype pos = 0, nextS = 0, nextW = 0;
    while (pos < size) {
        if (nextS >= 0 && nextS <= pos)
            nextS = s.indexOf(QLatin1Char('s'), pos + 1);
        if (nextW >= 0 && nextW <= pos)
            nextW = s.indexOf(QLatin1Char('w'), pos + 1);
        QString command;
        // The last command keeps its trailing blanks, which the integer reader refuses: "w100 "
        // alone is a bad command.
        if (nextS < 0 && nextW < 0) {
            command = s.mid(pos); // the last command, untrimmed
            pos = size;
        } else {
            // Positions are 1-based, 0 for none, in the remaining script without its first
            // character.
            const int n = NextCommandAt(int(nextS < 0 ? 0 : nextS - pos), int(nextW < 0 ? 0 : nextW - pos));
            // For "s880:200 w100" the "w" is at 9, so n is 10: nine characters are taken, trimmed
            // to "s880:200", and the walk goes on at 9.
            command = TrimBlanks(s.mid(pos, n - 1));
            pos += n - 1;
        }
        if (command.isEmpty())
            continue;
        if (command.startsWith(QLatin1Char('s'))) {
            // Without a colon the frequency text is empty and fails as a number, so "s880" is a
            // bad command.
            const qsizetype colon = command.indexOf(QLatin1Char(':'));
            const QString frequencyText = colon < 0 ? QString() : command.mid(1, colon - 1);
            const QString durationText = command.mid(colon + 1);
            int frequency = 0, duration = 0;
            if (!readNumber(command, frequencyText, &frequency)
                || !readNumber(command, durationText, &duration))
                break;
            // Only the duration is limited: "s880:90000" lasts 60000 ms, and the frequency is kept
            // as read.
            script.commands.append({BeepCommand::Tone, frequency, clampMs(duration)});
        } else if (command.startsWith(QLatin1Char('w'))) {
            int ms = 0;
            if (!readNumber(command, command.mid(1), &ms))
                break;
            script.commands.append({BeepCommand::Wait, 0, clampMs(ms)});
        }
    }
    return script;
}
