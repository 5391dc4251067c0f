#include "winglue/DiskLinks.h"

#include <QDir>
#include <QFileInfo>
#include <cctype>

namespace {
// Where a path leads: its canonical form, or for a link whose end is not there, its target.
QString resolved(const QFileInfo& info)
{
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    return QDir::cleanPath(info.isSymLink() ? info.symLinkTarget() : info.absoluteFilePath());
}

// A link's name with udev's \xHH escapes undone.
QString decoded(const QString& name)
{
    const QByteArray bytes = QFile::encodeName(name);
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\\' && i + 3 < bytes.size() && bytes[i + 1] == 'x'
            && std::isxdigit(static_cast<unsigned char>(bytes[i + 2]))
            && std::isxdigit(static_cast<unsigned char>(bytes[i + 3]))) {
            out += char(bytes.mid(i + 2, 2).toInt(nullptr, 16));
            i += 3;
            continue;
        }
        out += bytes[i];
    }
    return QString::fromUtf8(out);
}

// The decoded name of the link in Folder that leads to Target, if there is one.
std::optional<QString> linkTo(const QString& folder, const QString& target)
{
    const QFileInfoList links = QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& link : links)
        if (link.isSymLink() && resolved(link) == target)
            return decoded(link.fileName());
    return std::nullopt;
}
}

std::optional<VolumeId> VolumeIdFromLinks(const QString& devRoot, const QString& device)
{
    const QString target = resolved(QFileInfo(device));
    const std::optional<QString> label = linkTo(devRoot + QStringLiteral("/disk/by-label"), target);
    const std::optional<QString> uuid = linkTo(devRoot + QStringLiteral("/disk/by-uuid"), target);
    if (!label && !uuid)
        return std::nullopt;
    return VolumeId{label.value_or(QString()), uuid.value_or(QString())};
}
