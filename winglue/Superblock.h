#pragma once
#include "winglue/VolumeId.h"

#include <QByteArray>
#include <optional>

// The label and UUID that a FAT (12, 16, 32) or ext2/3/4 file system keeps in its first
// blocks, read from a device (or an image file) without mounting it. The FAT label is the
// one of the root folder's volume entry, else the boot sector's; a FAT label is its OEM
// code page's bytes and shows as UTF-8 where it is that. None when the device cannot be
// opened or holds neither file system.
std::optional<VolumeId> SuperblockVolumeId(const QByteArray& device);
