#include "support/BeepScript.h"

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

// Blanks and control characters (codes 0 to 32) removed at both ends.
QString trimBlanks(const QString& text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text[b].unicode() <= 32)
        ++b;
    while (e > b && text[e - 1].unicode() <= 32)
        --e;
    return text.mid(b, e - b);
}

int clampMs(int ms)
{
    return std::clamp(ms, 0, MaxBeepScriptMs);
}
}

bool IsWaveFile(const QString& text)
{
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || text.indexOf(QLatin1Char('/'), dot) >= 0)
        return false;
    return text.mid(dot).compare(QLatin1String(".wav"), Qt::CaseInsensitive) == 0;
}

int NextCommandAt(int posS, int posW)
{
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
    return QStringLiteral("'%1' は有効な整数値ではありません (ﾋﾞｰﾌﾟ音 \"%2\")").arg(badNumber, badCommand);
}

BeepScript ParseBeepScript(const QString& text)
{
    BeepScript script;
    QString s = lowerAsciiLetters(text);
    auto readNumber = [&script](const QString& command, const QString& number, int* value) {
        if (ReadScriptInteger(number, value))
            return true;
        script.badCommand = command;
        script.badNumber = number;
        return false;
    };
    while (!s.isEmpty()) {
        // Positions are 1-based, 0 for none, in s without its first character.
        const QString rest = s.mid(1);
        const int posS = int(rest.indexOf(QLatin1Char('s')) + 1);
        const int posW = int(rest.indexOf(QLatin1Char('w')) + 1);
        QString command;
        if (posS == 0 && posW == 0) {
            command = s; // the last command, untrimmed
            s.clear();
        } else {
            const int n = NextCommandAt(posS, posW);
            command = trimBlanks(s.left(n - 1));
            s = s.mid(n - 1);
        }
        if (command.isEmpty())
            continue;
        if (command.startsWith(QLatin1Char('s'))) {
            const qsizetype colon = command.indexOf(QLatin1Char(':'));
            const QString frequencyText = colon < 0 ? QString() : command.mid(1, colon - 1);
            const QString durationText = command.mid(colon + 1);
            int frequency = 0, duration = 0;
            if (!readNumber(command, frequencyText, &frequency)
                || !readNumber(command, durationText, &duration))
                break;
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
