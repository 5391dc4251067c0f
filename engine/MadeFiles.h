#pragma once
#include "winglue/Port.h"

#include <QByteArray>
#include <vector>

// The files a run made on its media, kept compact: each by its identity and by its name as
// the medium may compare it (letter case folded), as 64-bit hashes in one flat table. A file
// found here is one the run never replaces; a hash that two files share would only make one
// of them ask for the next medium.
class MadeFiles {
public:
    void add(const FileIdentity& identity, const QByteArray& relative);
    // Whether the file there, of Identity and named Relative on its medium, is one of them.
    bool holds(const FileIdentity& identity, const QByteArray& relative) const;

private:
    static quint64 keyOf(const FileIdentity& identity);
    static quint64 keyOf(dev_t device, const QByteArray& relative);
    void insert(quint64 key);
    bool contains(quint64 key) const;

    std::vector<quint64> m_slots; // 0: free
    size_t m_count = 0;
};
