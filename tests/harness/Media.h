#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <sys/types.h>

// A real, size-limited medium: a tmpfs of the given size, or a FAT12 floppy image mounted
// with fusefat. "Exchanging the medium" empties it (after the test took its files).
class TestMedium {
public:
    enum Kind { Tmpfs, Floppy };
    // Enters a private mount namespace (as a mapped root when not root); false when the
    // system refuses, and then no medium can be made.
    static bool EnterPrivateMounts();
    static bool Available();

    TestMedium(const QString& mountPoint, qint64 sizeKiB, Kind kind = Tmpfs);
    ~TestMedium();
    TestMedium(const TestMedium&) = delete;
    TestMedium& operator=(const TestMedium&) = delete;

    bool mounted() const { return m_mounted; }
    QByteArray path() const { return m_path; }
    dev_t device() const;
    // Every file below the medium's root, as paths relative to it ("a/x.txt"), sorted.
    QStringList files() const;
    QByteArray read(const QString& relative) const;
    // Removes everything on the medium.
    void clear();
    bool setReadOnly(bool readOnly);
    bool unmount();
    bool mount();

private:
    QByteArray m_path;
    QByteArray m_image;
    qint64 m_sizeKiB;
    Kind m_kind;
    bool m_mounted = false;
};
