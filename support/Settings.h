#pragma once
#include "support/ProgramFiles.h"

#include <QString>
#include <QStringList>
#include <algorithm>
#include <limits>
#include <utility>

// The settings file: every key with its section, how it is stored, its default and its range,
// in one table. Start-up reads all keys once; OK of the program settings and of the sound
// settings writes only that dialog's keys, a source folder chosen only its own.

struct SettingKey {
    enum Form {
        LineText,   // read by the program's own line reader (ReadIniText) as it stands
        QuotedText, // written in double quotes; read by the line reader, unquoted and trimmed
        Text,       // read and written through the INI-file service
        Bool,       // "1" or "0"; any other whole number reads as true
        Integer,    // a whole number; a value outside the range is held to it when read
    };
    const char* section;
    const char* name;
    Form form;
    const char* defaultValue; // as the file holds it
    qint32 min = std::numeric_limits<qint32>::min();
    qint32 max = std::numeric_limits<qint32>::max();

    constexpr qint32 clamp(qint32 value) const { return std::clamp(value, min, max); }
};

namespace SettingKeys {
// The window's bounds as the program settings dialog offers them.
inline constexpr qint32 kMaxPosition = 32767;
inline constexpr SettingKey ListMask{"Program", "ListMask", SettingKey::LineText, "*.*"};
inline constexpr SettingKey LogFolder{"Program", "LogFolder", SettingKey::Text, ""};
inline constexpr SettingKey FolderSort{"Program", "FolderSort", SettingKey::Bool, "0"};
inline constexpr SettingKey DefaultDiskFreeSpace{"Program", "DefaultDiskFreeSpace", SettingKey::Integer, "0"};
// Whether each copy is read back from its medium and compared with its source.
inline constexpr SettingKey VerifyCopies{"Program", "VerifyCopies", SettingKey::Bool, "1"};
// Whether each finished medium gets a catalogue of what the run put there.
inline constexpr SettingKey WriteCatalogue{"Program", "WriteCatalogue", SettingKey::Bool, "1"};
// The source folder chosen last: the folder chooser starts there.
inline constexpr SettingKey LastFromFolder{"Program", "LastFromFolder", SettingKey::Text, ""};
inline constexpr SettingKey DiskFullWave{"Sound", "DiskFullWave", SettingKey::QuotedText, ""};
inline constexpr SettingKey DiskFullBeep{"Sound", "DiskFullBeep", SettingKey::QuotedText, ""};
inline constexpr SettingKey PlayBeep{"Sound", "PlayBeep", SettingKey::Bool, "1"};
// Seconds before the notification sound; the sound dialog offers the same range.
inline constexpr SettingKey DelaySecond{"Sound", "DelaySecond", SettingKey::Integer, "0", 0, 600};
inline constexpr SettingKey Left{"Position", "Left", SettingKey::Integer, "0", 0, kMaxPosition};
inline constexpr SettingKey Top{"Position", "Top", SettingKey::Integer, "0", 0, kMaxPosition};
inline constexpr SettingKey Width{"Position", "Width", SettingKey::Integer, "560", 0, kMaxPosition};
inline constexpr SettingKey Height{"Position", "Height", SettingKey::Integer, "340", 0, kMaxPosition};
}

// What the sound settings dialog shows and hands back: the notification sound.
struct SoundSettings {
    QString FWaveFile;       // the wave file
    QString FBeepText;       // the beep script
    bool FPlayBeep = true;   // the beep script sounds, else the wave file
    qint32 FDelaySecond = 0; // seconds before the sound
};

// What the program settings dialog shows and hands back: the window's bounds for the next
// start, whether the folder list is sorted, and the history folder.
struct ProgramSettings {
    qint32 left = 0;
    qint32 top = 0;
    qint32 width = 0;
    qint32 height = 0;
    bool folderSort = false;
    QString FLogFolder; // ends with "/"; empty: no history
    bool verify = true; // copies are read back and compared
    bool catalogue = true; // each finished medium gets a catalogue
};

// Everything start-up reads. Each key of SettingKeys is bound to its field once, in
// Settings.cpp.
struct Settings {
    QStringList masks;               // the file masks at start
    qint32 defaultDiskFreeSpace = 0; // the room of a medium until a drive is chosen
    QString lastFromFolder;          // the source folder chosen last; empty: none yet
    ProgramSettings program;
    SoundSettings sound;
};

// The program's settings files: each key is the user's value when the user's file holds it,
// else the shipped file's, else its default.
class SettingsStore {
public:
    explicit SettingsStore(SettingsFiles files) : m_files(std::move(files)) {}

    // Every key. A file that exists but cannot be read counts as empty and is named in
    // Unreadable.
    Settings Read(QStringList* unreadable) const;
    // Writes the dialog's keys into the user's file (see IniFile::Save); false when it
    // cannot be written.
    [[nodiscard]] bool Write(const ProgramSettings& values) const;
    [[nodiscard]] bool Write(const SoundSettings& values) const;
    [[nodiscard]] bool WriteLastFromFolder(const QString& folder) const;

    const QString& userFile() const { return m_files.user; }

private:
    SettingsFiles m_files;
};
