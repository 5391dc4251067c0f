#pragma once
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

// The program's own reader of single settings values, and digit grouping.

// Value of Key in Section, or Default: the line that the INI-file service writes for it
// (IniLines: names without regard to case, blanks around them allowed), its value as it
// stands. Throws AppError when the file exists but cannot be read.
QByteArray ReadIniText(const QString& fileName, const QByteArray& section,
                       const QByteArray& key, const QByteArray& defaultValue);
// Whether Line is a setting line of Key, as the INI-file service finds it (IsSettingOf).
bool KeyMatches(QByteArrayView key, QByteArrayView line);
// The part of Line after its first "=", untrimmed.
QByteArray ValueOfPair(QByteArrayView line);
// Text with one level of quoting by Quote removed.
QByteArray UnquoteText(const QByteArray& text, char quote);
// Text in quotes with inner quotes doubled, as the sound keys are stored.
QByteArray QuoteText(const QByteArray& text, char quote);
// UTF-8 bytes as text, every character kept: a U+FEFF at the start is one of the text (QString's
// fromUtf8 drops it as a byte order mark).
QString Utf8Text(const QByteArray& bytes);
// Leading and trailing characters with codes 0 to 32 removed.
QByteArray TrimBlanks(const QByteArray& text);
QString TrimBlanks(const QString& text);
// Cuts a text at every CR LF, lone CR or lone LF; a final break adds no line, an empty line
// is an empty one.
QList<QByteArray> SplitLines(const QByteArray& text);
QStringList SplitLines(const QString& text);
// Thousands commas in a decimal number text: "1234567" -> "1,234,567", "-1000" -> "-1,000".
QString GroupDigits(const QString& number);
