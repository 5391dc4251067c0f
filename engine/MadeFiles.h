#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <array>
#include <vector>

// The files a run made on its media, kept compact: each by its identity and, where the medium
// ignores letter case, by its name as it compares it (case folded), as 64-bit hashes. A file
// found here is one the run never replaces; a hash that two files share would only make one
// of them ask for the next medium. (A medium that tells case apart is one of the Unix file
// systems, whose files keep their identity; on FAT a file's identity lasts only while the
// kernel holds it, so there its name counts too.)
class MadeFiles {
public:
    void add(const FileIdentity& identity, const QByteArray& relative, bool byName);
    // Whether the file there, of Identity and named Relative on its medium, is one of them.
    bool holds(const FileIdentity& identity, const QByteArray& relative) const;

private:
    // The hashes lie in many small tables, chosen by a hash's top bits, each at most seven
    // eighths full: a table that grows copies a few kilobytes, so a run of a million files
    // never holds an old and a new copy of all of them at once.
    struct Part {
        std::vector<quint64> keys; // 0: free
        size_t count = 0;
    };
    static constexpr int kPartBits = 8;

    static quint64 keyOf(const FileIdentity& identity);
    static quint64 keyOf(dev_t device, const QByteArray& relative);
    static size_t home(quint64 key, size_t size);
    static void insert(Part& part, quint64 key);
    bool contains(quint64 key) const;
    Part& partOf(quint64 key) { return m_parts[key >> (64 - kPartBits)]; }
    const Part& partOf(quint64 key) const { return m_parts[key >> (64 - kPartBits)]; }

    std::array<Part, 1 << kPartBits> m_parts;
};
