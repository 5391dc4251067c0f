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
    void link(const QByteArray& target, const QByteArray& relative) const;
    void fifo(const QByteArray& relative) const;
    void socket(const QByteArray& relative) const;
    // Removes the root and all below it, by bytes: QDir (and so QTemporaryDir) cannot remove
    // names that are not UTF-8.
    void removeAll() const;

private:
    QByteArray m_root;
};
