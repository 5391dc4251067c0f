/*
 * Loads the program's settings from two INI files laid over each other and writes changes to the
 * user's file alone. Three tables tie each key to the field that holds it; readAll and writeAll
 * walk a table, and the field's type picks the read or write overload. Reading goes through one
 * Layers object for all tables, while each write opens its own IniFile and saves it before
 * returning. Of the start keys only LastFromFolder is written here, by a method of its own.
 */
#include "support/Settings.h"
#include "support/CommaText.h"
#include "support/IniFile.h"
#include "support/stru3.h"
#include "winglue/Logging.h"

#include <tuple>

namespace {
// The shipped file under the user's, read key by key with the key's own reader.
class Layers {
public:
    explicit Layers(const SettingsFiles& files) : m_shipped(files.shipped), m_user(files.user) {}

    QStringList unreadable() const
    {
        QStringList files;
        for (const IniFile* file : {&m_shipped, &m_user})
            if (!file->readable())
                files.append(file->fileName());
        return files;
    }

    // The stored value's bytes (text keys).
    QByteArray bytes(const SettingKey& key) const
    {
        // Each file is asked with the result so far as its default, so the order of the loop gives
        // the user's file the last word and lets a key it lacks fall back to the shipped value.
        QByteArray value = key.defaultValue;
        for (const IniFile* file : {&m_shipped, &m_user}) {
            // Text keys are answered by the IniFile object; the other forms are read by file name.
            // An unreadable file is passed over there, which keeps the value of the layer below.
            if (key.form == SettingKey::Text)
                value = file->ReadString(key.section, key.name, value);
            else if (file->readable()) // the line reader reads the file afresh
                value = ReadIniText(file->fileName(), key.section, key.name, value);
        }
        // Unquoting waits until both layers are read, so a default taken from the key goes through
        // it as well.
        return key.form == SettingKey::QuotedText ? TrimBlanks(UnquoteText(value, '"')) : value;
    }

    QString text(const SettingKey& key) const { return Utf8Text(bytes(key)); }

    qint32 integer(const SettingKey& key) const
    {
        // With a default of 5, a shipped 8 and no such key in the user's file, value goes 5, 8, 8.
        qint32 value = 0;
        ParseInt32(key.defaultValue, &value);
        for (const IniFile* file : {&m_shipped, &m_user})
            value = file->ReadInteger(key.section, key.name, value);
        // Applied once, to the final value: a number out of range in the user's file is brought
        // into range and does not give way to the shipped one.
        return key.clamp(value);
    }

    // Any number but 0 that is left after the clamp counts as true.
    bool boolean(const SettingKey& key) const { return integer(key) != 0; }

private:
    IniFile m_shipped;
    IniFile m_user;
};

// A key bound to the field of Values that holds it.
template <class Values, class Field> struct Bound {
    // Held by reference, so the key must outlive the table; the constexpr tables need keys with
    // static storage.
    const SettingKey& key;
    Field Values::*field;
};

using namespace SettingKeys;
// Each key and its field, once; a dialog's OK writes its keys in this order.
constexpr std::tuple kStartKeys{
    Bound<Settings, QStringList>{ListMask, &Settings::masks},
    Bound<Settings, qint32>{DefaultDiskFreeSpace, &Settings::defaultDiskFreeSpace},
    Bound<Settings, QString>{LastFromFolder, &Settings::lastFromFolder},
};
// Used for reading and for writing: an entry added here is loaded by Read and stored by the Write
// for ProgramSettings, with no other change in this code.
constexpr std::tuple kProgramKeys{
    Bound<ProgramSettings, qint32>{Left, &ProgramSettings::left},
    Bound<ProgramSettings, qint32>{Top, &ProgramSettings::top},
    Bound<ProgramSettings, qint32>{Width, &ProgramSettings::width},
    Bound<ProgramSettings, qint32>{Height, &ProgramSettings::height},
    Bound<ProgramSettings, bool>{FolderSort, &ProgramSettings::folderSort},
    Bound<ProgramSettings, QString>{LogFolder, &ProgramSettings::FLogFolder},
    Bound<ProgramSettings, bool>{VerifyCopies, &ProgramSettings::verify},
    Bound<ProgramSettings, bool>{WriteCatalogue, &ProgramSettings::catalogue},
};
// The wave, beep and delay values are stored together by the Write for SoundSettings, even when
// only one of them has changed.
constexpr std::tuple kSoundKeys{
    Bound<SoundSettings, QString>{DiskFullWave, &SoundSettings::FWaveFile},
    Bound<SoundSettings, QString>{DiskFullBeep, &SoundSettings::FBeepText},
    Bound<SoundSettings, bool>{PlayBeep, &SoundSettings::FPlayBeep},
    Bound<SoundSettings, qint32>{DelaySecond, &SoundSettings::FDelaySecond},
};

void read(const Layers& file, const SettingKey& key, QString& value)
{
    value = file.text(key);
}

// A list is split from the raw bytes of the value. There is no write overload for a list, so a
// table with such a field can be read but does not compile with writeAll.
void read(const Layers& file, const SettingKey& key, QStringList& value)
{
    value = ReadCommaText(file.bytes(key));
}

void read(const Layers& file, const SettingKey& key, qint32& value)
{
    value = file.integer(key);
}

// The value parameters are non-const references, so a bool field binds only here and cannot slip
// into the qint32 overload.
void read(const Layers& file, const SettingKey& key, bool& value)
{
    value = file.boolean(key);
}

template <class Values, class Keys> void readAll(const Layers& file, const Keys& keys, Values& values)
{
    // The fold over the comma runs from left to right, so the keys are read in table order.
    std::apply([&](const auto&... bound) { (read(file, bound.key, values.*bound.field), ...); }, keys);
}

void write(IniFile& ini, const SettingKey& key, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
    // Quotes are put on only for the form from which Layers::bytes takes them off again, so both
    // sides must test the same form.
    ini.WriteString(key.section, key.name, key.form == SettingKey::QuotedText ? QuoteText(bytes, '"') : bytes);
}

void write(IniFile& ini, const SettingKey& key, qint32 value)
{
    ini.WriteInteger(key.section, key.name, value);
}

void write(IniFile& ini, const SettingKey& key, bool value)
{
    ini.WriteBool(key.section, key.name, value);
}

template <class Values, class Keys> bool writeAll(const QString& user, const Keys& keys, const Values& values)
{
    IniFile ini(user);
    std::apply([&](const auto&... bound) { (write(ini, bound.key, values.*bound.field), ...); }, keys);
    // Save is called here because the destructor could only log a failure, while the caller needs
    // the result.
    return ini.Save();
}
}

// The list behind unreadable is replaced on each call and must not be null. Unreadable files do
// not stop the reading: a full Settings is returned all the same, and the caller learns of them
// from the list.
Settings SettingsStore::Read(QStringList* unreadable) const
{
    const Layers file(m_files);
    *unreadable = file.unreadable();
    // as_const keeps the loop from detaching the list, which would copy its entries if they were
    // shared.
    for (const QString& name : std::as_const(*unreadable))
        qCWarning(lcBrindlemar) << "settings file" << name << "cannot be read: its keys take their defaults";
    Settings settings;
    readAll(file, kStartKeys, settings);
    readAll(file, kProgramKeys, settings.program);
    readAll(file, kSoundKeys, settings.sound);
    return settings;
}

bool SettingsStore::Write(const ProgramSettings& values) const
{
    return writeAll(m_files.user, kProgramKeys, values);
}

bool SettingsStore::Write(const SoundSettings& values) const
{
    return writeAll(m_files.user, kSoundKeys, values);
}

// Writes a single key, so remembering the folder does not store any other setting along with it.
bool SettingsStore::WriteLastFromFolder(const QString& folder) const
{
    IniFile ini(m_files.user);
    write(ini, LastFromFolder, folder);
    return ini.Save();
}
