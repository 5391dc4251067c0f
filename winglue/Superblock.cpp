/*
 * Identifies a file system from the first 2048 bytes of a device or image. SuperblockVolumeId
 * reads them and tries the FAT boot sector first, then the ext superblock at byte 1024. Each
 * parser checks signatures and the plausibility of a few fields before it fills in a VolumeId, and
 * returns none otherwise. Only the FAT parser goes back to the device, to look for a label in the
 * root folder.
 */
#include "winglue/Superblock.h"
#include "winglue/LongPath.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// The folder entries of a FAT root folder read for its label, at most.
constexpr qint64 kRootFolderBytes = 64 * 1024;

// Length bytes at Offset, or fewer at the device's end; empty when the read fails.
QByteArray readAt(int fd, qint64 offset, qint64 length)
{
    // pread may return less than asked, so the loop goes on until Length, the end or an error; the
    // result is cut to what was read, and callers have to check its size.
    QByteArray data(length, '\0');
    qint64 done = 0;
    while (done < length) {
        const ssize_t n = pread(fd, data.data() + done, size_t(length - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return {};
        if (n == 0)
            break;
        done += n;
    }
    data.truncate(done);
    return data;
}

quint32 le16(const QByteArray& b, int at)
{
    // Through quint8, as a plain char may be signed and a byte such as 0xEF would spread ones over
    // the upper bits. Bytes 53 EF give 0xEF53.
    return quint32(quint8(b[at])) | quint32(quint8(b[at + 1])) << 8;
}

quint32 le32(const QByteArray& b, int at)
{
    return le16(b, at) | le16(b, at + 2) << 16;
}

// Label bytes without the blanks and NULs that pad them.
QString labelText(QByteArray bytes)
{
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\0'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

// The volume entry among the 32-byte folder entries of Folder, if one is there.
std::optional<QByteArray> volumeEntry(const QByteArray& folder)
{
    for (qsizetype at = 0; at + 32 <= folder.size(); at += 32) {
        const QByteArray entry = folder.mid(at, 32);
        const quint8 first = quint8(entry[0]);
        const quint8 attributes = quint8(entry[11]);
        if (first == 0x00)
            break; // no entries after this one
        if (first == 0xE5 || (attributes & 0x0F) == 0x0F)
            continue; // deleted, or a part of a long name
        if (attributes & 0x08) {
            QByteArray name = entry.left(11);
            if (first == 0x05)
                name[0] = char(0xE5); // a name that begins with the byte that marks deleted ones
            return name;
        }
    }
    return std::nullopt;
}

std::optional<VolumeId> fatVolumeId(int fd, const QByteArray& boot)
{
    // The size check covers the fixed offsets read below, the highest being 511.
    if (boot.size() < 512 || quint8(boot[510]) != 0x55 || quint8(boot[511]) != 0xAA)
        return std::nullopt;
    const quint32 sectorBytes = le16(boot, 0x0B);
    const quint32 clusterSectors = quint8(boot[0x0D]);
    const quint32 reserved = le16(boot, 0x0E);
    const quint32 fats = quint8(boot[0x10]);
    const quint32 rootEntries = le16(boot, 0x11);
    const quint32 fatSectors16 = le16(boot, 0x16);
    const quint32 fatSectors32 = le32(boot, 0x24);
    const bool sectorSizeOk = sectorBytes == 512 || sectorBytes == 1024 || sectorBytes == 2048 || sectorBytes == 4096;
    // A power of two has a single bit set: 8 & 7 is 0, while 6 & 5 is 4.
    const bool clusterOk = clusterSectors != 0 && (clusterSectors & (clusterSectors - 1)) == 0;
    if (!sectorSizeOk || !clusterOk || reserved == 0 || fats == 0)
        return std::nullopt;
    // FAT32 leaves the 16-bit FAT size and the root entry count at 0, its root folder being a
    // cluster chain.
    const bool fat32 = fatSectors16 == 0 && fatSectors32 != 0 && rootEntries == 0;
    // The extended boot record: its signature 0x29, then serial number, label and type.
    const int extended = fat32 ? 0x40 : 0x24;
    if (quint8(boot[extended + 2]) != 0x29 || !boot.mid(extended + 18, 8).startsWith("FAT"))
        return std::nullopt;

    VolumeId id;
    const quint32 serial = le32(boot, extended + 3);
    // Upper half first, padded with zeros: 0x0A2B3C4D becomes 0A2B-3C4D.
    id.uuid = QStringLiteral("%1-%2").arg(serial >> 16, 4, 16, QLatin1Char('0')).arg(serial & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper();

    // Bytes up to the end of the FATs: 32 reserved sectors and 2 FATs of 1000 sectors, at 512
    // bytes each, give 1040384. FAT12 and FAT16 have their root folder right there.
    const qint64 firstData = (qint64(reserved) + qint64(fats) * (fat32 ? fatSectors32 : fatSectors16)) * sectorBytes;
    qint64 rootAt = firstData;
    qint64 rootBytes = qint64(rootEntries) * 32;
    if (fat32) {
        const quint32 rootCluster = le32(boot, 0x2C);
        // Clusters are numbered from 2, so cluster 2 lies at firstData itself; a smaller number
        // would wrap around and skips the search instead. Only the first cluster of the folder is
        // read.
        rootAt = rootCluster >= 2 ? firstData + qint64(rootCluster - 2) * clusterSectors * sectorBytes : -1;
        rootBytes = qint64(clusterSectors) * sectorBytes;
    }
    std::optional<QByteArray> label;
    if (rootAt >= 0)
        label = volumeEntry(readAt(fd, rootAt, std::min(rootBytes, kRootFolderBytes)));
    if (!label) {
        label = boot.mid(extended + 7, 11);
        if (*label == "NO NAME    ")
            label->clear();
    }
    id.label = labelText(*label);
    return id;
}

std::optional<VolumeId> extVolumeId(const QByteArray& super)
{
    // Besides the magic number, the inode and block counts must not be 0, and the block size shift
    // is at most 6: 1024 << 6 is 65536 bytes.
    if (super.size() < 1024 || le16(super, 0x38) != 0xEF53 || le32(super, 0x00) == 0
        || le32(super, 0x04) == 0 || le32(super, 0x18) > 6)
        return std::nullopt;
    VolumeId id;
    const QByteArray uuid = super.mid(0x68, 16);
    if (uuid != QByteArray(16, '\0')) {
        const QByteArray hex = uuid.toHex();
        id.uuid = QString::fromLatin1(hex.left(8) + '-' + hex.mid(8, 4) + '-' + hex.mid(12, 4) + '-'
                                      + hex.mid(16, 4) + '-' + hex.mid(20));
    }
    QByteArray label = super.mid(0x78, 16);
    if (const qsizetype end = label.indexOf('\0'); end >= 0)
        label.truncate(end);
    id.label = labelText(label);
    return id;
}
}

std::optional<VolumeId> SuperblockVolumeId(const QByteArray& device)
{
    const FileHandle file(open(device.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st;
    if (!file.valid() || fstat(file.fd(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode)))
        return std::nullopt;
    const QByteArray head = readAt(file.fd(), 0, 2048);
    if (std::optional<VolumeId> fat = fatVolumeId(file.fd(), head))
        return fat;
    // After a short read this is less than 1024 bytes, which extVolumeId refuses.
    return extVolumeId(head.mid(1024));
}
