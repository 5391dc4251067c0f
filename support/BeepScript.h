#pragma once
#include <QList>
#include <QString>

// The notification's sound text: the path of a wave file, or a beep script of tone commands
// ("s" frequency ":" milliseconds) and wait commands ("w" milliseconds), such as
// "s880:200 w100 s440:400".

// Whether Text names a wave file: the part from its last "." (when no "/" follows it) is
// ".wav" in any letter case.
bool IsWaveFile(const QString& text);

// Position in the remaining script of the next command letter, from the 1-based positions
// of the first "s" and the first "w" after its first character (0 for none): always >= 2.
int NextCommandAt(int posS, int posW);

// The longest tone or wait a script may hold, in milliseconds: a notification that freezes
// the window for more than a minute at a time helps nobody. Negative counts become 0.
constexpr int MaxBeepScriptMs = 60 * 1000;

struct BeepCommand {
    enum Kind { Tone, Wait };
    Kind kind = Wait;
    int frequency = 0; // hertz, for a tone
    int ms = 0;        // the tone's length or the wait, 0 to MaxBeepScriptMs
    bool operator==(const BeepCommand&) const = default;
};

struct BeepScript {
    QList<BeepCommand> commands; // in order, up to the first command that cannot be read
    QString badCommand;          // that command, or empty
    QString badNumber;           // its number text that is no integer
    bool complete() const { return badCommand.isEmpty(); }
    // What the general error report shows for the bad command.
    QString errorText() const;
};

// Reads a beep script: letters A to Z are lowered, commands split at each "s" or "w" after
// the first character, every command but the last trimmed; empty commands and commands
// that begin with another letter are ignored. Reading stops at the first number that is no
// integer (optional blanks and sign, then digits, nothing after them, 32 bits).
BeepScript ParseBeepScript(const QString& text);

// The integer of Text as the standard string-to-integer conversion reads it; false when
// it is none.
bool ReadScriptInteger(const QString& text, int* value);
