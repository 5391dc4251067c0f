#include "support/ProgramFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

QString SettingsFilePath(const QString& programFile)
{
    const QFileInfo program(programFile);
    const QString beside = program.path() + QLatin1Char('/') + program.completeBaseName()
        + QStringLiteral(".INI");
    if (QFileInfo::exists(beside) || access(QFile::encodeName(program.path()).constData(), W_OK) == 0)
        return beside;
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        + QStringLiteral("/brindlemar");
    QDir().mkpath(config);
    return config + QLatin1Char('/') + QFileInfo(beside).fileName();
}

QString HelpFilePath(const QString& programFile)
{
    return QFileInfo(programFile).path() + QStringLiteral("/Brindlemar.TXT");
}
