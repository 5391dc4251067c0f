#pragma once
#include "winglue/VolumeId.h"

#include <QByteArray>
#include <QString>
#include <optional>

// The names udev gives a block device's file system: the links in DevRoot/disk/by-label
// and DevRoot/disk/by-uuid that lead to Device (a node below DevRoot, such as
// DevRoot/sdb1). udev writes the bytes of a name that are unsafe in a file name as \xHH;
// they are read back. None when no link leads there: udev does not know the device.
std::optional<VolumeId> VolumeIdFromLinks(const QString& devRoot, const QString& device);
