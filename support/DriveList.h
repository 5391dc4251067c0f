#pragma once
#include "winglue/Port.h"

#include <QByteArrayList>
#include <QString>
#include <optional>

// The destination drives as the drop-down list shows them.

// Whether the drive's file system is still mounted at its mount point: once it is gone,
// the bare folder left there would report the capacity of the disk it lies on.
bool MediumMounted(const RemovableDrive& drive);
// The drive in the slot Key with the medium there now; a file system in it that no one has
// mounted is mounted first, unless its device is in Tried (it is added).
std::optional<RemovableDrive> MountedMediumInSlot(Port& port, const QByteArray& key, QByteArrayList& tried);
// A row's text: the mount point of a mounted medium, "未ﾏｳﾝﾄ: " and its device for one mounted
// nowhere; then in brackets what is known of the medium's label and size:
// "/media/ann/USB (USB_STICK, 7.5 GB)", "未ﾏｳﾝﾄ: /dev/sdc1 (PHOTOS, 1.9 GB)", "/media/ann/SD (3.7 GB)".
QString DriveRowText(const RemovableDrive& drive);
// The one drive of Now, other than the slot ChosenKey, that holds a medium Before did not
// show in it; none when there is no such drive or more than one.
std::optional<RemovableDrive> OnlyNewMedium(const QList<RemovableDrive>& before,
                                            const QList<RemovableDrive>& now,
                                            const QByteArray& chosenKey);
