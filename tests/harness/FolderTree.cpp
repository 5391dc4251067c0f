/*
 * Builds and removes test folder trees through system calls on byte paths, so names need not be
 * valid UTF-8. The constructor makes the root, and later calls append relative paths to it; file()
 * goes through folder() for missing parents, while links, FIFOs and sockets need their parent
 * folder to exist already. A failed build step ends the program through qFatal, but the
 * constructor and removeAll() pass over errors.
 */
#include "tests/harness/FolderTree.h"

#include <QByteArrayList>
#include <fcntl.h>
#include <ftw.h>
#include <stdio.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// The added end slash lets the loop reach the root itself: "/tmp/t" makes "/tmp", then "/tmp/t".
FolderTree::FolderTree(const QByteArray& root) : m_root(root.endsWith('/') ? root : root + '/')
{
    // The root with its missing parents.
    for (qsizetype slash = m_root.indexOf('/', 1); slash > 0; slash = m_root.indexOf('/', slash + 1))
        mkdir(m_root.left(slash).constData(), 0777);
}

QByteArray FolderTree::folder(const QByteArray& relative) const
{
    QByteArray path = m_root;
    // Empty parts are skipped, so "a//b/" makes a/ and a/b/, and an empty path returns the root.
    for (const QByteArray& part : relative.split('/')) {
        if (part.isEmpty())
            continue;
        path += part + '/';
        if (mkdir(path.constData(), 0777) != 0 && errno != EEXIST)
            qFatal("cannot make folder %s", path.constData());
    }
    return path;
}

QByteArray FolderTree::file(const QByteArray& relative, const QByteArray& content) const
{
    folder(relative.left(relative.lastIndexOf('/') + 1));
    const QByteArray path = m_root + relative;
    const int fd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, content.constData(), content.size()) != content.size())
        qFatal("cannot write %s", path.constData());
    close(fd);
    return path;
}

QByteArray FolderTree::deepFile(int levels, const QByteArray& name, const QByteArray& content) const
{
    QByteArray relative;
    int dir = open(m_root.constData(), O_RDONLY | O_DIRECTORY);
    // Each step starts from the open descriptor of the folder before, so no call gets a long path:
    // 21 levels make 21 * 201 = 4221 bytes, past Linux's PATH_MAX of 4096. A folder that already
    // exists breaks the chain and ends in qFatal.
    for (int i = 0; i < levels && dir >= 0; ++i) {
        const QByteArray part(200, char('a' + i));
        const int next = mkdirat(dir, part.constData(), 0777) == 0 ? openat(dir, part.constData(), O_RDONLY | O_DIRECTORY) : -1;
        close(dir);
        dir = next;
        relative += part + '/';
    }
    const int fd = dir >= 0 ? openat(dir, name.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644) : -1;
    if (fd < 0 || write(fd, content.constData(), content.size()) != content.size())
        qFatal("cannot write %s below a chain of %d folders", name.constData(), levels);
    close(fd);
    close(dir);
    return relative;
}

void FolderTree::link(const QByteArray& target, const QByteArray& relative) const
{
    if (symlink(target.constData(), (m_root + relative).constData()) != 0)
        qFatal("cannot link %s", relative.constData());
}

void FolderTree::fifo(const QByteArray& relative) const
{
    if (mkfifo((m_root + relative).constData(), 0644) != 0)
        qFatal("cannot make FIFO %s", relative.constData());
}

void FolderTree::socket(const QByteArray& relative) const
{
    // Bound by its bare name from inside its folder: a full path may not fit in sun_path.
    const QByteArray path = m_root + relative;
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray dir = path.left(slash + 1);
    const QByteArray name = path.mid(slash + 1);
    const int cwd = open(".", O_RDONLY | O_DIRECTORY);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    qstrncpy(address.sun_path, name.constData(), sizeof address.sun_path);
    // The working directory belongs to the whole process, so it is restored before a failure is
    // reported.
    const bool ok = chdir(dir.constData()) == 0
        && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    if (fchdir(cwd) != 0 || !ok)
        qFatal("cannot make socket %s", relative.constData());
    close(cwd);
}

void FolderTree::removeAll() const
{
    // Goes on past what cannot be removed.
    auto removeEntry = [](const char* path, const struct stat*, int, FTW*) {
        remove(path);
        return 0;
    };
    // FTW_DEPTH visits the contents before their folder, which must be empty to be removed;
    // FTW_PHYS removes a link itself, not its target.
    nftw(m_root.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}
