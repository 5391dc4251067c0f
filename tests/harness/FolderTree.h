#pragma once
#include <QByteArray>

// Builds test trees below a root folder, by the file system's bytes: folders, files, links,
// FIFOs and sockets. Relative paths; every folder path it returns ends with "/".
class FolderTree {
public:
    explicit FolderTree(const QByteArray& root);

    QByteArray root() const { return m_root; }
    // Makes the folder and its missing parents (the root with its parents is made at once).
    QByteArray folder(const QByteArray& relative) const;
    QByteArray file(const QByteArray& relative, const QByteArray& content = QByteArray()) const;
    // The file Name with Content at the end of a chain of Levels folders of 200 bytes each
    // ("aaa...", "bbb..."), each made from the last, so that its path is longer than a path
    // may be; the chain, relative to the root.
    QByteArray deepFile(int levels, const QByteArray& name, const QByteArray& content) const;
    void link(const QByteArray& target, const QByteArray& relative) const;
    void fifo(const QByteArray& relative) const;
    void socket(const QByteArray& relative) const;
    // Removes the root and all below it, by bytes: QDir (and so QTemporaryDir) cannot remove
    // names that are not UTF-8.
    void removeAll() const;

private:
    QByteArray m_root;
};
