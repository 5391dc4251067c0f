/*
 * Works out which files a medium should hold and which it does hold. ListMedium takes the
 * catalogues at the medium's root and turns to RecordedRunsOf, which goes by UUID through the PC's
 * records, when not one of them can be parsed. Both give the runs sorted by their start, and
 * held() needs that order, since for a path listed twice it lets the later run win. Paths stay raw
 * bytes relative to the medium's root, and the directory functions work from open descriptors, so
 * that entries are looked up in the folder that was opened.
 */
#include "engine/MediumListing.h"
#include "engine/MediaRecordReader.h"
#include "engine/MediumCatalogue.h"
#include "winglue/AllBytes.h"
#include "winglue/LongPath.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// 2 GiB. It bounds what readRootFile reserves, since a catalogue is taken into memory whole; a
// file of exactly this size still passes.
constexpr qint64 kMostCatalogueBytes = qint64(1) << 31;

// "/media/x//" becomes "/media/x"; the size test keeps a plain "/" from becoming empty.
QByteArray trimmedRoot(QByteArray root)
{
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    return root;
}

// The whole of a regular file at the root Dir, read without following a link.
std::optional<QByteArray> readRootFile(int dir, const QByteArray& name)
{
    const FileHandle in(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st;
    // The type and size are taken from the open descriptor, not from the name, so they belong to
    // the file that is then read.
    if (!in.valid() || fstat(in.fd(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > kMostCatalogueBytes)
        return std::nullopt;
    QByteArray bytes;
    bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t got = ::read(in.fd(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        // The end is where read gives 0; st_size only sized the reservation.
        if (got == 0)
            return bytes;
        bytes.append(buffer, got);
    }
}

QByteArrayList entriesOf(int dir)
{
    QByteArrayList names;
    // closedir closes the descriptor that fdopendir took over, so the listing opens one of its
    // own. A dup would share its read position with Dir; opening "." gives a fresh one and leaves
    // the caller's as it was.
    const int copy = ::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (copy < 0)
        return names;
    DIR* d = fdopendir(copy);
    if (!d) {
        ::close(copy);
        return names;
    }
    while (const dirent* e = readdir(d)) {
        // Copied at once, as the next readdir may overwrite the entry.
        const QByteArray name(e->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    closedir(d);
    return names;
}

// Depth first. Each folder's names are read whole before the descent, so one descriptor per level
// stays open, not a directory stream as well. An entry that cannot be examined or opened is left
// out without ending the walk.
void walk(int dir, const QByteArray& prefix, QByteArrayList& out, const std::function<bool()>& wanted)
{
    for (const QByteArray& name : entriesOf(dir)) {
        // Asked whenever the count of files found stands at a multiple of 256, so also at 0 and
        // again for each entry until the count moves on. That also ends the outer levels after a
        // stop deep down: the count has not changed, so each asks again at its next entry. Out
        // keeps what was found until then.
        if (wanted && out.size() % 256 == 0 && !wanted())
            return;
        struct stat st;
        if (fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            out.append(prefix + name);
        } else if (S_ISDIR(st.st_mode)) {
            const FileHandle sub(::openat(dir, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (sub.valid())
                walk(sub.fd(), prefix + name + '/', out, wanted);
        }
    }
}

// The record file stays empty here; ListMedium looks it up once the runs are sorted.
ListedRun runOf(const Catalogue& catalogue, const QByteArray& name)
{
    ListedRun run{catalogue.kind, catalogue.startUtc, catalogue.sourceFolder, catalogue.medium,
                  catalogue.label, catalogue.uuid, {}, name, {}};
    run.files.reserve(catalogue.files.size());
    for (const CatalogueFile& f : catalogue.files)
        run.files.append({f.relative, f.size, f.lastWriteUtc, f.sha256});
    return run;
}
} // namespace

// Counts listings, not distinct files: a path in two runs counts twice, where held() gives it
// once.
qint64 MediumListing::fileCount() const
{
    qint64 n = 0;
    for (const ListedRun& run : runs)
        n += run.files.size();
    return n;
}

QList<HeldFile> MediumListing::held() const
{
    QList<HeldFile> files;
    // From a path to its place in files, so that a repeat is found without a search through the
    // list.
    QHash<QByteArray, qsizetype> at;
    for (int r = 0; r < runs.size(); ++r)
        for (const ListedFile& f : runs[r].files) {
            if (const auto it = at.constFind(f.relative); it != at.cend()) {
                // A later run replaces the entry in place. With run 0 listing a and b and run 1
                // listing a, the result is a of run 1, then b of run 0.
                files[*it] = {f, r};
            } else {
                at.insert(f.relative, files.size());
                files.append({f, r});
            }
        }
    return files;
}

quint64 MediumListing::bytes() const
{
    quint64 n = 0;
    for (const ListedRun& run : runs)
        for (const ListedFile& f : run.files)
            n += f.size;
    return n;
}

// fromString reads the text as local time, so the date and time are put together again as UTC
// without any shift: "2026/12/20-15:30:55" gives 1797780655 in whatever zone the PC is.
qint64 RecordTimeUtc(const QByteArray& text)
{
    const QDateTime time = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy/MM/dd-HH:mm:ss"));
    return time.isValid() ? QDateTime(time.date(), time.time(), Qt::UTC).toSecsSinceEpoch() : 0;
}

bool IsSafeRelative(const QByteArray& relative)
{
    if (relative.isEmpty() || relative.startsWith('/') || relative.contains('\0'))
        return false;
    // Splitting makes a doubled or trailing slash show as an empty part, so "a//b" and "a/" fail
    // like "a/../b", while "a/..b" passes: only whole parts are compared.
    for (const QByteArray& part : relative.split('/'))
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    return true;
}

MediumListing ListMedium(const QByteArray& mountPoint, const QString& uuid, const QString& recordFolder)
{
    MediumListing listing;
    const FileHandle root(::open(trimmedRoot(mountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.valid()) {
        QByteArrayList names = entriesOf(root.fd());
        // readdir gives no set order. Sorting by name first lets the stable sort below leave runs
        // of the same second in name order, the same each time.
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names) {
            if (!IsCatalogueName(name))
                continue;
            const std::optional<QByteArray> text = readRootFile(root.fd(), name);
            int damaged = 0;
            const std::optional<Catalogue> catalogue = text ? ParseCatalogue(*text, &damaged) : std::nullopt;
            // A catalogue that cannot be read or parsed is passed over, and its damaged lines are
            // not counted.
            if (!catalogue)
                continue;
            listing.damagedLines += damaged;
            listing.runs.append(runOf(*catalogue, name));
        }
    }
    // Catalogues and records are not mixed: one parsed catalogue is enough to keep the records
    // out. With an empty UUID or folder the fallback yields nothing, which gives a caller the
    // catalogues alone.
    if (listing.runs.isEmpty()) {
        listing.runs = RecordedRunsOf(uuid, recordFolder);
        return listing;
    }
    std::stable_sort(listing.runs.begin(), listing.runs.end(),
                     [](const ListedRun& a, const ListedRun& b) { return a.startUtc < b.startUtc; });
    for (ListedRun& run : listing.runs)
        run.recordFile = RecordOfRun(recordFolder, run.kind, run.startUtc);
    return listing;
}

QList<ListedRun> RecordedRunsOf(const QString& uuid, const QString& recordFolder)
{
    QList<ListedRun> runs;
    if (uuid.isEmpty() || recordFolder.isEmpty())
        return runs;
    for (const QString& file : MediaRecordFiles(recordFolder)) {
        const std::optional<RecordedRun> recorded = ScanMediaRecord(file);
        if (!recorded)
            continue;
        for (const RecordedMedium& medium : recorded->media) {
            // A record may name several media of its run; each one with this UUID becomes a
            // ListedRun of its own.
            if (medium.uuid != uuid)
                continue;
            // The catalogue name stays empty, which is how fromCatalogues() tells these runs from
            // those read off the medium.
            ListedRun run{recorded->kind, RecordTimeUtc(recorded->start), recorded->sourceFolder, medium.number, medium.label,
                          medium.uuid, {}, {}, file};
            (void)ScanRecordedFiles(*recorded, medium, [&run](const RecordFileLine& line) {
                const RecordedFile f = line.file();
                // A recorded path may start with a slash; one is dropped, so that "/a/x.txt"
                // compares equal to a catalogue's "a/x.txt".
                run.files.append({f.path.startsWith('/') ? f.path.mid(1) : f.path, f.size,
                                  RecordTimeUtc(f.lastWrite), f.sha256});
            });
            runs.append(run);
        }
    }
    std::stable_sort(runs.begin(), runs.end(),
                     [](const ListedRun& a, const ListedRun& b) { return a.startUtc < b.startUtc; });
    return runs;
}

QString RecordOfRun(const QString& recordFolder, RecordKind kind, qint64 startUtc)
{
    if (recordFolder.isEmpty())
        return {};
    const QString start = QDateTime::fromSecsSinceEpoch(startUtc, Qt::UTC).toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
    const QString suffix = u'_' + QString::fromLatin1(RecordKindWord(kind)) + QStringLiteral(".txt");
    const QDir folder(recordFolder);
    // The wildcard lets anything stand between the start and the suffix; this accepts only nothing
    // there or text that begins with "~". The start has 19 characters, so at(19) is the one looked
    // at, and it exists because the suffix follows. Of several matches the first by name is taken.
    for (const QString& name : folder.entryList({start + u'*' + suffix}, QDir::Files, QDir::Name))
        if (name.size() == start.size() + suffix.size() || name.at(start.size()) == u'~')
            return folder.filePath(name);
    return {};
}

bool AppendToRecord(const QString& file, const QByteArray& line)
{
    // Without O_CREAT a record that is gone is not made anew: the open fails and the result is
    // false.
    const FileHandle out(::open(QFile::encodeName(file).constData(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC));
    if (!out.valid() || flock(out.fd(), LOCK_EX | LOCK_NB) != 0)
        return false; // a run writes it now: it holds the lock
    const QByteArray whole = line.endsWith('\n') ? line : line + '\n';
    // True only once the line has also been flushed to the disk.
    const bool written = WriteAll(out.fd(), whole.constData(), whole.size()) && fdatasync(out.fd()) == 0;
    (void)flock(out.fd(), LOCK_UN);
    return written;
}

// An empty list can also mean that the mount point could not be opened, and a list cut short by
// Wanted looks like a full one; the caller has to know which it was.
QByteArrayList FilesOnMedium(const QByteArray& mountPoint, const std::function<bool()>& wanted)
{
    QByteArrayList files;
    const FileHandle root(::open(trimmedRoot(mountPoint).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.valid())
        walk(root.fd(), {}, files, wanted);
    return files;
}
