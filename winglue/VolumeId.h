#pragma once
#include <QString>

// What names a medium's file system: its label and its UUID, as udev and blkid write them
// ("PHOTOS", "1234-ABCD" for FAT, "0b6f0e2c-1d2a-4c3b-9e8f-123456789abc" for ext2/3/4).
// Either may be empty: the file system has none, or it could not be read.
struct VolumeId {
    QString label;
    QString uuid;
    bool operator==(const VolumeId&) const = default;
};
