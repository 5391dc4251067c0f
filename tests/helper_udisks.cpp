// A stand-in for the UDisks2 service, serving the few objects and methods the eject uses.
//
//   helper_udisks --address BUS --log FILE [--device /dev/sdb1=KIND]...
//                 [--filesystem /dev/sdb1=TYPE,LABEL,MOUNTPOINT]... [--names /dev/sdb1=LABEL,UUID]...
//                 [--fail METHOD]...
//
// KIND is stick (removable, powers off, no eject), reader (a card reader: removable media,
// ejects), fixed (a built-in disk on a hot-plug port: not removable, but it powers off) or
// loop (a block device without a drive). Each device holds a file system, taken as mounted
// unless --filesystem tells its type and label and that it is not mounted: Mount then
// mounts it at MOUNTPOINT, for real when the device is a block device (the helper runs in
// the test's mount namespace), and answers only with auth.no_user_interaction set, as
// without it a password prompt would come. --names tells the label and UUID of a device's
// file system, mounted or not. --fail makes Unmount, Mount, Eject or PowerOff
// answer with an error. Every action received is appended to FILE as "METHOD NAME" (such
// as "Unmount sdb1", "PowerOff sdb"). Prints "ready" once the name org.freedesktop.UDisks2
// is owned on the bus.
#include "helper_service.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QSet>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/stat.h>

namespace {
// The two prefixes are built from this one when the program starts, so it has to stay above them.
// The device sdb1 is served at /org/freedesktop/UDisks2/block_devices/sdb1.
const QString kRoot = QStringLiteral("/org/freedesktop/UDisks2");
const QString kBlockPrefix = kRoot + QStringLiteral("/block_devices/");
const QString kDrivePrefix = kRoot + QStringLiteral("/drives/");

// What a drive is able to do. addDevice fills the fields by position, so their order matters
// there.
struct Drive {
    bool removable = false;
    bool ejectable = false;
    bool canPowerOff = false;
};

// One block device and the state of its file system. Unmount and Mount change it while the helper
// runs; the other fields stay as the options set them.
struct Block {
    QString device;    // /dev/sdb1
    QString drive;     // the drive's name, empty for none
    bool mounted = true;
    // An empty mountPoint is reported as /media/NAME while mounted, and it keeps Mount from
    // mounting for real.
    QString type, label, mountPoint, uuid; // of its file system
    // Tells Unmount whether there is a real mount to undo or just the flag to clear.
    bool mountedHere = false;        // mounted for real by this helper
};

// Holds the drives and block devices by name and plays their part on the bus. The add methods fill
// the maps before serving starts; afterwards answer() picks the object by the message's path and
// passes the message to answerBlock or answerDrive. Those log an action before judging it, so the
// log also holds the attempts that were refused.
class UDisks : public helper::Answering {
public:
    UDisks(QString logFile, QSet<QString> failing)
        : m_log(std::move(logFile)), m_failing(std::move(failing))
    {
    }

    // Adds /dev/NAME of KIND; false for an unknown kind.
    bool addDevice(const QString& device, const QString& kind)
    {
        // The last part of the path is the name, and the name without its final digits is the
        // disk: /dev/sdb1 gives sdb1 and sdb. Partitions of one disk thus share a single drive,
        // whose abilities are those of the kind added last.
        const QString name = device.section(QLatin1Char('/'), -1);
        QString disk = name;
        while (!disk.isEmpty() && disk.back().isDigit())
            disk.chop(1);
        // The three values are removable, ejectable and canPowerOff, in the order of Drive's
        // fields.
        if (kind == QLatin1String("stick"))
            m_drives[disk] = {true, false, true};
        else if (kind == QLatin1String("reader"))
            m_drives[disk] = {true, true, true};
        else if (kind == QLatin1String("fixed"))
            m_drives[disk] = {false, false, true};
        else if (kind != QLatin1String("loop"))
            return false;
        // Reached just for a known kind, so a refused device leaves no entry behind. Adding a
        // device again starts it afresh, without its earlier file system and names.
        Block& block = m_blocks[name];
        block = Block();
        block.device = device;
        // The empty name marks a device without a drive. It is later answered as the path "/", and
        // it keeps the device out of the removal when some drive goes away.
        block.drive = kind == QLatin1String("loop") ? QString() : disk;
        return true;
    }

    // The device's file system is TYPE,LABEL,MOUNTPOINT and not mounted; false for a device
    // not added.
    bool addFilesystem(const QString& device, const QString& fields)
    {
        const QString name = device.section(QLatin1Char('/'), -1);
        // The lookup comes first because operator[] below would quietly create a block for an
        // unknown name. Two commas are the least that three fields need, though a field may be
        // empty.
        if (!m_blocks.contains(name) || fields.count(QLatin1Char(',')) < 2)
            return false;
        Block& block = m_blocks[name];
        block.mounted = false;
        block.type = fields.section(QLatin1Char(','), 0, 0);
        block.label = fields.section(QLatin1Char(','), 1, 1);
        // Takes all that follows the second comma, so a folder with commas in its name stays
        // whole: "ext2,LABEL,/mnt/a,b" gives "/mnt/a,b".
        block.mountPoint = fields.section(QLatin1Char(','), 2);
        return true;
    }

    // The device's file system is named LABEL,UUID; false for a device not added.
    bool addNames(const QString& device, const QString& fields)
    {
        const QString name = device.section(QLatin1Char('/'), -1);
        if (!m_blocks.contains(name) || !fields.contains(QLatin1Char(',')))
            return false;
        // Replaces a label set by addFilesystem, as main applies the names last. The mounted state
        // is left as it was.
        m_blocks[name].label = fields.section(QLatin1Char(','), 0, 0);
        m_blocks[name].uuid = fields.section(QLatin1Char(','), 1);
        return true;
    }

private:
    QDBusMessage answer(const QDBusMessage& m) override
    {
        const QString path = m.path();
        const QString member = m.member();
        const QList<QVariant> args = m.arguments();
        if (path == kRoot + QStringLiteral("/Manager") && member == QLatin1String("ResolveDevice")
            && !args.isEmpty()) {
            // The caller's first argument is a map whose "path" is compared with the device as it
            // was given in the options. An unknown device gets an empty list, not an error.
            const QString wanted = qdbus_cast<QVariantMap>(args[0]).value(QStringLiteral("path")).toString();
            QList<QDBusObjectPath> found;
            for (auto b = m_blocks.cbegin(); b != m_blocks.cend(); ++b)
                if (b->device == wanted)
                    found.append(QDBusObjectPath(kBlockPrefix + b.key()));
            return m.createReply(QVariant::fromValue(found));
        }
        // The name has to be known as well as the prefix. Once a drive was ejected or powered off,
        // its path and those of its devices therefore end in UnknownObject.
        if (path.startsWith(kBlockPrefix) && m_blocks.contains(path.mid(kBlockPrefix.size())))
            return answerBlock(m, path.mid(kBlockPrefix.size()));
        if (path.startsWith(kDrivePrefix) && m_drives.contains(path.mid(kDrivePrefix.size())))
            return answerDrive(m, path.mid(kDrivePrefix.size()));
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"), path);
    }

    QDBusMessage answerBlock(const QDBusMessage& m, const QString& name)
    {
        // A reference, since Unmount and Mount have to change the stored block.
        Block& block = m_blocks[name];
        if (m.member() == QLatin1String("Unmount")) {
            record(m.member(), name);
            if (m_failing.contains(m.member()))
                return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                          QStringLiteral("target is busy"));
            if (!block.mounted)
                return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.NotMounted"),
                                          QStringLiteral("not mounted"));
            // A real mount is released first, and the flags are cleared only when that worked.
            // While a file on it is open, the caller gets DeviceBusy with the system's own message
            // and the block still counts as mounted.
            if (block.mountedHere && ::umount2(block.mountPoint.toLocal8Bit().constData(), 0) != 0)
                return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.DeviceBusy"),
                                          QString::fromLocal8Bit(std::strerror(errno)));
            block.mounted = block.mountedHere = false;
            return m.createReply();
        }
        if (m.member() == QLatin1String("Mount"))
            return mount(m, name, block);
        // Get and GetAll carry the interface asked for as their first argument. Without arguments
        // value(0) is an invalid variant, whose text is empty, so the message goes on to the Block
        // properties and is refused there.
        if (m.arguments().value(0).toString() == QLatin1String("org.freedesktop.UDisks2.Filesystem")) {
            QByteArrayList mountPoints;
            // Each mount point is a byte string ending in a zero byte, as UDisks2 sends them: sdb1
            // without a folder of its own gives "/media/sdb1" and the zero. An unmounted file
            // system gives an empty list.
            if (block.mounted)
                mountPoints.append((block.mountPoint.isEmpty() ? QStringLiteral("/media/") + name
                                                               : block.mountPoint).toLocal8Bit() + '\0');
            return answerProperties(m, QStringLiteral("org.freedesktop.UDisks2.Filesystem"),
                                    {{QStringLiteral("MountPoints"), QVariant::fromValue(mountPoints)}});
        }
        // Made anew for each request from the block's current fields. Device ends in a zero byte
        // like the mount points, and the path "/" stands for no drive.
        const QVariantMap props{
            {QStringLiteral("Device"), QVariant(block.device.toLocal8Bit() + '\0')},
            {QStringLiteral("Drive"), QVariant::fromValue(QDBusObjectPath(
                                          block.drive.isEmpty() ? QStringLiteral("/") : kDrivePrefix + block.drive))},
            {QStringLiteral("IdUsage"), QStringLiteral("filesystem")},
            {QStringLiteral("IdType"), block.type},
            {QStringLiteral("IdLabel"), block.label},
            {QStringLiteral("IdUUID"), block.uuid},
            {QStringLiteral("HintIgnore"), false},
        };
        return answerProperties(m, QStringLiteral("org.freedesktop.UDisks2.Block"), props);
    }

    QDBusMessage mount(const QDBusMessage& m, const QString& name, Block& block)
    {
        record(m.member(), name);
        // A call without options gives an empty map here and is refused like one that lacks the
        // flag. This test precedes the forced failure, so even a failing Mount shows whether the
        // caller set the flag.
        const QVariantMap options = qdbus_cast<QVariantMap>(m.arguments().value(0));
        if (!options.value(QStringLiteral("auth.no_user_interaction")).toBool())
            return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.NotAuthorizedCanObtain"),
                                      QStringLiteral("a password would be asked for"));
        if (m_failing.contains(m.member()))
            return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                      QStringLiteral("cannot mount"));
        if (block.mounted)
            return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.AlreadyMounted"),
                                      QStringLiteral("already mounted"));
        struct stat st;
        const QByteArray device = block.device.toLocal8Bit();
        // The real mount needs both a folder and an existing block device. For a made-up /dev/sdb1
        // with no such node, stat fails and the block is just marked as mounted.
        if (!block.mountPoint.isEmpty() && stat(device.constData(), &st) == 0 && S_ISBLK(st.st_mode)) {
            // The kernel mounts only onto an existing folder.
            QDir().mkpath(block.mountPoint);
            if (::mount(device.constData(), block.mountPoint.toLocal8Bit().constData(),
                        block.type.toLocal8Bit().constData(), 0, nullptr) != 0)
                return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                          QString::fromLocal8Bit(std::strerror(errno)));
            // Set only after the mount succeeded, so a failure leaves nothing for Unmount to
            // release.
            block.mountedHere = true;
        }
        block.mounted = true;
        return m.createReply(QVariant(block.mountPoint));
    }

    QDBusMessage answerDrive(const QDBusMessage& m, const QString& name)
    {
        // A copy, because a successful Eject or PowerOff removes the entry from the map.
        const Drive drive = m_drives[name];
        const QString member = m.member();
        if (member == QLatin1String("Eject") || member == QLatin1String("PowerOff")) {
            record(member, name);
            // Ability is judged before the forced failure: a stick answers Eject with NotSupported
            // even under "--fail Eject", while its PowerOff under "--fail PowerOff" answers
            // Failed.
            const bool able = member == QLatin1String("Eject") ? drive.ejectable : drive.canPowerOff;
            if (!able)
                return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.NotSupported"),
                                          QStringLiteral("not supported"));
            if (m_failing.contains(member))
                return m.createErrorReply(QStringLiteral("org.freedesktop.UDisks2.Error.Failed"),
                                          QStringLiteral("failed"));
            // The drive is gone, and with it its block devices.
            m_drives.remove(name);
            // With sda1, sdb1 and sdb2 added, powering off sdb leaves just sda1. Loop devices stay
            // too, their drive name being empty.
            m_blocks.removeIf([&](const auto& b) { return b.value().drive == name; });
            return m.createReply();
        }
        // Of the kinds addDevice knows, reader alone is ejectable, so it alone reports removable
        // media.
        const QVariantMap props{
            {QStringLiteral("Removable"), drive.removable},
            {QStringLiteral("MediaRemovable"), drive.ejectable},
            {QStringLiteral("Ejectable"), drive.ejectable},
            {QStringLiteral("CanPowerOff"), drive.canPowerOff},
        };
        return answerProperties(m, QStringLiteral("org.freedesktop.UDisks2.Drive"), props);
    }

    // Answers Get and GetAll for the one interface the caller passes in. Another interface, an
    // unknown property or a different method, Set among them, gets UnknownMethod with the full
    // name that was called.
    static QDBusMessage answerProperties(const QDBusMessage& m, const QString& interface,
                                         const QVariantMap& props)
    {
        const QList<QVariant> args = m.arguments();
        if (m.interface() == QLatin1String("org.freedesktop.DBus.Properties") && !args.isEmpty()
            && args[0].toString() == interface) {
            if (m.member() == QLatin1String("GetAll"))
                return m.createReply(QVariant(props));
            // Get has to return a variant on the bus. Without the QDBusVariant around it the value
            // would go out as its bare type, such as a plain string.
            if (m.member() == QLatin1String("Get") && args.size() > 1 && props.contains(args[1].toString()))
                return m.createReply(QVariant::fromValue(QDBusVariant(props[args[1].toString()])));
        }
        return m.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                  m.interface() + QLatin1Char('.') + m.member());
    }

    void record(const QString& method, const QString& name)
    {
        helper::Record(m_log, (method + QLatin1Char(' ') + name).toUtf8());
    }

    QString m_log;
    QSet<QString> m_failing;
    // By disk name, such as sdb.
    QMap<QString, Drive> m_drives;
    // By device name, such as sdb1; Block's drive field is the key into the map above.
    QMap<QString, Block> m_blocks;
};
}

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    helper::g_name = "helper_udisks";
    const QString device = QStringLiteral("--device"), filesystem = QStringLiteral("--filesystem"),
                  names = QStringLiteral("--names"), fail = QStringLiteral("--fail");
    const std::optional<helper::Options> options =
        helper::ParseOptions(app.arguments().mid(1), {device, filesystem, names, fail});
    if (!options)
        return helper::Fail("usage: --address BUS --log FILE [--device DEV=KIND]... "
                            "[--filesystem DEV=TYPE,LABEL,MOUNTPOINT]... [--names DEV=LABEL,UUID]... "
                            "[--fail METHOD]...");
    const QStringList failing = options->others.value(fail);
    UDisks udisks(options->log, QSet<QString>(failing.begin(), failing.end()));
    // Devices go first, whatever the order on the command line, as the two loops below refuse a
    // device that is not there yet. "/dev/sdb1=stick" is split at its first equals sign.
    for (const QString& d : options->others.value(device))
        if (!udisks.addDevice(d.section(QLatin1Char('='), 0, 0), d.section(QLatin1Char('='), 1)))
            return helper::Fail("unknown device kind");
    for (const QString& f : options->others.value(filesystem))
        if (!udisks.addFilesystem(f.section(QLatin1Char('='), 0, 0), f.section(QLatin1Char('='), 1)))
            return helper::Fail("a file system on a device not added");
    for (const QString& n : options->others.value(names))
        if (!udisks.addNames(n.section(QLatin1Char('='), 0, 0), n.section(QLatin1Char('='), 1)))
            return helper::Fail("names of a device not added");
    // Lets a list of byte strings travel in a reply. It is done before serving, so that the first
    // question about MountPoints can be answered.
    qDBusRegisterMetaType<QByteArrayList>();
    // SubPath sends the messages for the root and all paths below it to the one object, which
    // tells drives and devices apart by path.
    return helper::Serve(options->address, &udisks, kRoot, QDBusConnection::SubPath,
                         QStringLiteral("org.freedesktop.UDisks2"));
}
