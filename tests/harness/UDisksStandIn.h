#pragma once
#include "tests/harness/ServiceStandIn.h"

// The UDisks2 stand-in (tests/helper_udisks) serving on a private bus, and the actions it
// received, as "Unmount sdb1", "PowerOff sdb".
class UDisksStandIn : public ServiceStandIn {
public:
    explicit UDisksStandIn(const PrivateBus& bus);

    // Serves Devices ("/dev/sdb1=stick", kinds as the helper takes them), with the methods
    // in Failing answering an error, and on the devices of Filesystems a file system not
    // mounted ("/dev/loop3=ext2,LABEL,/where/Mount/mounts/it"), and the label and UUID of
    // the file systems in Names ("/dev/sdb1=LABEL,UUID"); false when it does not come up.
    bool start(const QStringList& devices, const QStringList& failing = {},
               const QStringList& filesystems = {}, const QStringList& names = {});
    QStringList calls() const;
};
