#include "support/Settings.h"
#include "support/CommaText.h"
#include "support/IniFile.h"
#include "support/stru3.h"
#include "winglue/Logging.h"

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
        QByteArray value = key.defaultValue;
        for (const IniFile* file : {&m_shipped, &m_user}) {
            if (key.form == SettingKey::Text)
                value = file->ReadString(key.section, key.name, value);
            else if (file->readable()) // the line reader reads the file afresh
                value = ReadIniText(file->fileName(), key.section, key.name, value);
        }
        return key.form == SettingKey::QuotedText ? TrimBlanks(UnquoteText(value, '"')) : value;
    }

    QString text(const SettingKey& key) const { return QString::fromUtf8(bytes(key)); }

    qint32 integer(const SettingKey& key) const
    {
        qint32 value = 0;
        ParseInt32(key.defaultValue, &value);
        for (const IniFile* file : {&m_shipped, &m_user})
            value = file->ReadInteger(key.section, key.name, value);
        return key.clamp(value);
    }

    bool boolean(const SettingKey& key) const { return integer(key) != 0; }

private:
    IniFile m_shipped;
    IniFile m_user;
};

void write(IniFile& ini, const SettingKey& key, const QString& value)
{
    const QByteArray bytes = value.toUtf8();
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
}

Settings SettingsStore::Read(QStringList* unreadable) const
{
    using namespace SettingKeys;
    const Layers file(m_files);
    *unreadable = file.unreadable();
    for (const QString& name : std::as_const(*unreadable))
        qCWarning(lcBrindlemar) << "settings file" << name << "cannot be read: its keys take their defaults";
    Settings settings;
    settings.masks = ReadCommaText(file.bytes(ListMask));
    settings.defaultDiskFreeSpace = file.integer(DefaultDiskFreeSpace);
    settings.program = {file.integer(Left), file.integer(Top), file.integer(Width), file.integer(Height),
                        file.boolean(FolderSort), file.text(LogFolder)};
    settings.sound = {file.text(DiskFullWave), file.text(DiskFullBeep), file.boolean(PlayBeep),
                      file.integer(DelaySecond)};
    return settings;
}

bool SettingsStore::Write(const ProgramSettings& values) const
{
    using namespace SettingKeys;
    IniFile ini(m_files.user);
    write(ini, Left, values.left);
    write(ini, Top, values.top);
    write(ini, Width, values.width);
    write(ini, Height, values.height);
    write(ini, FolderSort, values.folderSort);
    write(ini, LogFolder, values.logFolder);
    return ini.Save();
}

bool SettingsStore::Write(const SoundSettings& values) const
{
    using namespace SettingKeys;
    IniFile ini(m_files.user);
    write(ini, DiskFullWave, values.waveFile);
    write(ini, DiskFullBeep, values.beepText);
    write(ini, PlayBeep, values.playBeep);
    write(ini, DelaySecond, values.delaySecond);
    return ini.Save();
}
