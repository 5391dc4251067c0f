/*
 * Works out where the settings, the help text and the media records lie, from the program file's
 * path and the user's standard folders. SettingsFilesOf asks systemFolder first and the write
 * permission second, and that order decides whether the file beside the program is the user's own
 * or only the shipped defaults.
 */
#include "support/ProgramFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {
// A file that does not exist gives false too, so a missing ".INI" file counts only through its
// folder.
bool writable(const QString& path)
{
    return access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// A folder of the system's own installs, where a settings file written by root would become
// every user's defaults and outlive the package.
bool systemFolder(const QString& folder)
{
    const QString path = QDir::cleanPath(QDir(folder).absolutePath());
    // Both spellings are tested, so a link that leads into a system folder counts as one.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    for (const char* system : {"/usr", "/bin", "/sbin", "/opt", "/snap"}) {
        const QString root = QLatin1String(system);
        // The added slash keeps "/usrdata" from passing as a folder below "/usr".
        for (const QString& p : {path, canonical})
            if (p == root || p.startsWith(root + QLatin1Char('/')))
                return true;
    }
    return false;
}
}

QString MediaRecordFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/brindlemar");
}

SettingsFiles SettingsFilesOf(const QString& programFile)
{
    const QFileInfo program(programFile);
    const QString beside = program.path() + QLatin1Char('/') + program.completeBaseName()
        + QStringLiteral(".INI");
    // Root passes nearly every permission check, so the folder test must come first.
    if (!systemFolder(program.path()) && (writable(program.path()) || writable(beside)))
        return {QString(), beside};
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return {beside, config + QStringLiteral("/brindlemar/") + QFileInfo(beside).fileName()};
}

QString HelpFilePath(const QString& programFile)
{
    const QString folder = QFileInfo(programFile).path();
    const QString beside = folder + QStringLiteral("/Brindlemar.TXT");
    const QString installed = QDir::cleanPath(folder + QStringLiteral("/../share/doc/brindlemar/Brindlemar.TXT"));
    // When neither file exists, the path beside the program is returned, so the result may name no
    // file.
    return !QFileInfo::exists(beside) && QFileInfo::exists(installed) ? installed : beside;
}
