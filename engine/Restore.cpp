/*
 * Copies the files of one run from its media back into a destination folder and words the result.
 * A RestoreSet, built from a medium's catalogue or from a PC record, says what is wanted; Restore
 * matches each medium it is given to that set and passes its files to RestoreFiles. There worker
 * threads write each file under a temporary name, compare size and hash, and only then give it its
 * real name. The outcomes gather in m_done over all media, and Report adds the files of media that
 * were not given.
 */
#include "engine/Restore.h"
#include "engine/MediaRecordReader.h"
#include "engine/ReadingProgress.h"
#include "winglue/AllBytes.h"
#include "winglue/ContentHash.h"
#include "winglue/LongPath.h"
#include "winglue/OnThreads.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// Each worker has one buffer of this size (1 MiB), used for hashing and for copying. It is also
// how much is read between two looks at the stop flag while copying.
constexpr qint64 kPiece = 1 << 20; // one read
constexpr int kWorkers = 4;        // files restored at once

QByteArray trimmedRoot(QByteArray root)
{
    while (root.size() > 1 && root.endsWith('/'))
        root.chop(1);
    return root;
}

// Reads Fd to its end into Hash; its size, or none when a read failed.
std::optional<quint64> hashAll(int fd, char* buffer, Sha256& hash, ProofProgress* progress = nullptr)
{
    quint64 done = 0;
    while (true) {
        const ssize_t got = ::read(fd, buffer, size_t(kPiece));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            return done;
        hash.add(buffer, got);
        done += quint64(got);
        if (progress)
            progress->bytes += got;
    }
}

// One batch of files from one medium. The workers share m_next, which gives out the indexes, and
// m_outcomes, which has its full size from the start; each writes only the slots of the indexes it
// drew, so no lock is needed. The file list, the destination descriptor and the progress are
// borrowed and must outlive run().
class Restorer {
public:
    Restorer(const QByteArray& mountPoint, std::span<const ListedFile> files, int destination,
             ProofProgress& progress)
        : m_root(trimmedRoot(mountPoint)), m_files(files), m_destination(destination), m_progress(progress),
          m_outcomes(files.size(), RestoreOutcome::NotDone)
    {
    }

    std::vector<RestoreOutcome> run()
    {
        RunOnThreads(m_files.size(), kWorkers, [this] { work(); });
        return m_outcomes;
    }

private:
    void work()
    {
        const std::unique_ptr<char[]> buffer(new char[size_t(kPiece)]);
        // The atomic increment gives each index to one worker. After a stop no more are drawn, and
        // the slots left over keep the NotDone they were built with.
        for (size_t i = m_next++; i < m_files.size() && !m_progress.stop; i = m_next++)
            m_outcomes[i] = restore(m_files[i], buffer.get());
    }

    // The folder that is to hold Relative below the destination, made as needed, one part
    // at a time and no link followed; -1 when something else stands in the way.
    int folderOf(const QByteArray& relative)
    {
        // A duplicate, since the loop closes each folder once the next is open and m_destination
        // must stay open for the other workers. For "a/b/x.txt" it steps through a and b and
        // leaves x.txt to the caller; for "x.txt" it does not run, and the duplicate itself is
        // returned.
        int dir = ::dup(m_destination);
        const QByteArrayList parts = relative.split('/');
        for (qsizetype i = 0; dir >= 0 && i + 1 < parts.size(); ++i) {
            (void)::mkdirat(dir, parts[i].constData(), 0777);
            // This open decides, not the mkdirat before it, which fails as a matter of course
            // where the folder exists. A file or a link in the folder's place makes it fail, and
            // the loop ends with -1.
            const int next = ::openat(dir, parts[i].constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            ::close(dir);
            dir = next;
        }
        return dir;
    }

    // The hash of the medium's own copy, for a listing that keeps none. A copy whose size differs
    // from the listed one gives no hash, so that a shortened file does not become the measure for
    // another.
    std::optional<QByteArray> digestOfSource(const ListedFile& file, char* buffer)
    {
        const FileHandle in = openSource(file.relative);
        if (!in.valid())
            return std::nullopt;
        Sha256 hash;
        const std::optional<quint64> size = hashAll(in.fd(), buffer, hash);
        if (!size || *size != file.size)
            return std::nullopt;
        return hash.digest();
    }

    FileHandle openSource(const QByteArray& relative)
    {
        // "a/x.txt" splits into the folder a and the name x.txt. Without a slash the index is -1:
        // the folder is the root itself, and mid(0) below is the whole name.
        const qsizetype slash = relative.lastIndexOf('/');
        const QByteArray folder = slash < 0 ? m_root : m_root + '/' + relative.left(slash);
        const FileHandle dir(OpenFolderBelow(m_root, folder, O_PATH | O_DIRECTORY));
        if (!dir.valid())
            return FileHandle();
        return FileHandle(::openat(dir.fd(), relative.mid(slash + 1).constData(),
                                   O_RDONLY | O_NOFOLLOW | O_NOATIME | O_CLOEXEC));
    }

    // What stands at Name in Dir: nothing, the file whole, or something else.
    std::optional<RestoreOutcome> already(int dir, const QByteArray& name, const ListedFile& file,
                                          QByteArray& expected, char* buffer)
    {
        struct stat st;
        // None, the sign for restore() to go on and copy, is given only when the name is free. Any
        // other error says nothing about what stands there, so it counts as a failure.
        if (fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT ? std::nullopt : std::optional(RestoreOutcome::Failed);
        // The cheap tests come first: a link, a folder or a file of another size is told apart
        // without reading a byte.
        if (!S_ISREG(st.st_mode) || quint64(st.st_size) != file.size)
            return RestoreOutcome::OtherThere;
        if (expected.isEmpty()) {
            // No hash kept: the medium's bytes tell what the file should be.
            const std::optional<QByteArray> digest = digestOfSource(file, buffer);
            // With nothing to compare against, the file there counts as a different one and is
            // left as it is.
            if (!digest)
                return RestoreOutcome::OtherThere;
            expected = *digest;
        }
        const FileHandle there(::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!there.valid())
            return RestoreOutcome::OtherThere;
        Sha256 hash;
        const std::optional<quint64> size = hashAll(there.fd(), buffer, hash);
        return size && *size == file.size && hash.digest() == expected ? RestoreOutcome::AlreadyThere
                                                                        : RestoreOutcome::OtherThere;
    }

    // The steps are ordered so that nothing appears under the real name before it is proven: check
    // the path, make the folder, look at what is there, copy to the temporary while hashing,
    // compare, set the time, rename.
    RestoreOutcome restore(const ListedFile& file, char* buffer)
    {
        // Must come first: folderOf makes folders from the parts of the path, and a ".." among
        // them would lead out of the destination.
        if (!IsSafeRelative(file.relative))
            return RestoreOutcome::Refused;
        const FileHandle dir(folderOf(file.relative));
        if (!dir.valid())
            return RestoreOutcome::Failed;
        const QByteArray name = file.relative.mid(file.relative.lastIndexOf('/') + 1);
        QByteArray expected = file.sha256;
        if (const std::optional<RestoreOutcome> there = already(dir.fd(), name, file, expected, buffer))
            return *there;

        const FileHandle in = openSource(file.relative);
        // An absent name or a link in its place counts as missing; other errors, such as a failed
        // read of the folder, count as damage.
        if (!in.valid())
            return errno == ENOENT || errno == ENOTDIR || errno == ELOOP || errno == EXDEV ? RestoreOutcome::Missing
                                                                                          : RestoreOutcome::Damaged;
        struct stat st;
        if (fstat(in.fd(), &st) != 0)
            return RestoreOutcome::Damaged;
        if (!S_ISREG(st.st_mode))
            return RestoreOutcome::Missing;
        // Read from the device, not from what the page cache kept of it.
        (void)posix_fadvise(in.fd(), 0, 0, POSIX_FADV_DONTNEED);
        (void)posix_fadvise(in.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);

        // The temporary's name is the file's own, so that a restore cut off leaves one
        // temporary per file, taken again by the next.
        const QByteArray temporary = ".brindlemar-restore-" + Sha256Of(file.relative).toHex().left(20);
        (void)::unlinkat(dir.fd(), temporary.constData(), 0);
        // O_EXCL takes only a file made by this very call: should something appear under the name
        // after the unlink, the open fails instead of writing into it.
        const FileHandle out(::openat(dir.fd(), temporary.constData(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (!out.valid())
            return RestoreOutcome::Failed;
        // Each way out from here on has to pass through this, or the temporary stays behind; the
        // exception is a successful rename, which uses it up.
        const auto drop = [&](RestoreOutcome outcome) {
            (void)::unlinkat(dir.fd(), temporary.constData(), 0);
            return outcome;
        };
        Sha256 hash;
        quint64 done = 0;
        while (true) {
            // Looked at before each piece, so that a large file does not delay the stop until its
            // end.
            if (m_progress.stop)
                return drop(RestoreOutcome::NotDone);
            const ssize_t got = ::read(in.fd(), buffer, size_t(kPiece));
            if (got < 0 && errno == EINTR)
                continue;
            // A failed read is put down to the medium (Damaged), a failed write to the destination
            // (Failed); the report lists them apart.
            if (got < 0)
                return drop(RestoreOutcome::Damaged);
            if (got == 0)
                break;
            hash.add(buffer, got);
            if (!WriteAll(out.fd(), buffer, got))
                return drop(RestoreOutcome::Failed);
            done += quint64(got);
            m_progress.bytes += got;
        }
        const QByteArray digest = hash.digest();
        // Where no hash was kept, expected is empty and the size alone decides.
        if (done != file.size || (!expected.isEmpty() && digest != expected))
            return drop(RestoreOutcome::Damaged);
        // Access and write time both get the listed second. Set after the last write, which would
        // change the write time again, and before the rename, so that the file appears with its
        // time already right.
        const struct timespec times[2] = {{time_t(file.lastWriteUtc), 0}, {time_t(file.lastWriteUtc), 0}};
        if (futimens(out.fd(), times) != 0)
            return drop(RestoreOutcome::Failed);
        return giveName(dir.fd(), temporary, name, drop);
    }

    template <class Drop>
    RestoreOutcome giveName(int dir, const QByteArray& temporary, const QByteArray& name, Drop& drop)
    {
        // Refusing to replace is part of the rename itself, so a file that another program makes
        // at the last moment is kept and shows as EEXIST.
        if (::renameat2(dir, temporary.constData(), dir, name.constData(), RENAME_NOREPLACE) == 0)
            return RestoreOutcome::Restored;
        if (errno == EEXIST)
            return drop(RestoreOutcome::OtherThere); // made meanwhile by another
        // EINVAL and ENOSYS mean that the file system or the kernel does not know the flag, and
        // only then are the other ways tried. A hard link likewise refuses a name that is taken;
        // once it is made, drop removes the temporary name and the file lives on under the real
        // one.
        if (errno != EINVAL && errno != ENOSYS)
            return drop(RestoreOutcome::Failed);
        // A file system without a rename that refuses to replace.
        if (::linkat(dir, temporary.constData(), dir, name.constData(), 0) == 0)
            return drop(RestoreOutcome::Restored);
        if (errno == EEXIST)
            return drop(RestoreOutcome::OtherThere);
        // Reached where hard links are not to be had either, as on FAT. A plain rename replaces
        // what it finds, so the name is looked up first.
        struct stat st;
        if (fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            return drop(RestoreOutcome::OtherThere);
        if (::renameat(dir, temporary.constData(), dir, name.constData()) == 0)
            return RestoreOutcome::Restored;
        return drop(RestoreOutcome::Failed);
    }

    QByteArray m_root;
    std::span<const ListedFile> m_files;
    // Owned by RestoreFiles, which closes it after run() has returned.
    int m_destination;
    ProofProgress& m_progress;
    std::vector<RestoreOutcome> m_outcomes;
    std::atomic<size_t> m_next{0};
};

QString names(const QString& heading, const QByteArrayList& files, int most)
{
    QString text = heading.arg(files.size());
    // A negative Most shows every name, 0 only the heading with its count. For 12 files and a Most
    // of 10, ten names are followed by a line for the other 2.
    const qsizetype shown = most < 0 ? files.size() : std::min<qsizetype>(most, files.size());
    for (qsizetype i = 0; i < shown; ++i)
        text += u"\n  "_s + QString::fromLocal8Bit(files[i]);
    if (shown < files.size())
        text += u"\n  ...ほか %1 個"_s.arg(files.size() - shown);
    return text;
}
} // namespace

std::vector<RestoreOutcome> RestoreFiles(const QByteArray& mountPoint, std::span<const ListedFile> files,
                                         const QByteArray& destination, ProofProgress& progress)
{
    (void)QDir().mkpath(QFile::decodeName(destination));
    const FileHandle dest(::open(destination.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // Also covers a destination that could not be made: every file is reported as Failed, and the
    // medium is not read.
    if (!dest.valid())
        return std::vector<RestoreOutcome>(files.size(), RestoreOutcome::Failed);
    // The outcomes stand in the order of files, one for each, and restoreFrom pairs them by index.
    // A single syncfs after the whole batch takes the place of an fsync for each file.
    std::vector<RestoreOutcome> outcomes = Restorer(mountPoint, files, dest.fd(), progress).run();
    (void)::syncfs(dest.fd());
    return outcomes;
}

RestoreSet SetOfMedium(const ListedRun& run)
{
    // False for allMediaKnown: a catalogue tells of its own medium, so TakeMedium may add further
    // media of the run as they turn up.
    RestoreSet set{run.kind, run.startUtc, {}, false, std::nullopt};
    RestoreMedium medium{run.medium, run.label, run.uuid, 0, run.files, false};
    for (const ListedFile& f : run.files)
        medium.bytes += f.size;
    set.media.append(medium);
    return set;
}

// Without a medium number all media of the record are taken. Only, when given, holds paths without
// a leading slash, as they are compared after it is cut off. None comes back when the record, or
// the file list of one wanted medium, cannot be read: a partial set would look complete.
std::optional<RestoreSet> SetOfRecordedRun(const QString& recordFile, std::optional<int> medium,
                                           std::optional<QSet<QByteArray>> only)
{
    const std::optional<RecordedRun> run = ScanMediaRecord(recordFile);
    if (!run)
        return std::nullopt;
    RestoreSet set{run->kind, RecordTimeUtc(run->start), {}, true, std::move(only)};
    for (const RecordedMedium& m : run->media) {
        if (medium && m.number != *medium)
            continue;
        RestoreMedium wanted{m.number, m.label, m.uuid, 0, {}, false};
        if (!ScanRecordedFiles(*run, m, [&](const RecordFileLine& line) {
                const RecordedFile f = line.file();
                const QByteArray relative = f.path.startsWith('/') ? f.path.mid(1) : f.path;
                if (set.only && !set.only->contains(relative))
                    return;
                wanted.files.append({relative, f.size, RecordTimeUtc(f.lastWrite), f.sha256});
                wanted.bytes += f.size;
            }))
            return std::nullopt;
        // With a choice of files, a medium that holds none of them is left out, so that nobody is
        // asked to insert it. Without one, even a medium with no files stays.
        if (!wanted.files.isEmpty() || !set.only)
            set.media.append(wanted);
    }
    // TakeMedium's binary search relies on this order.
    std::sort(set.media.begin(), set.media.end(),
              [](const RestoreMedium& a, const RestoreMedium& b) { return a.number < b.number; });
    return set;
}

Restore::Restore(RestoreSet set, QByteArray destination, QString recordFolder)
    : m_set(std::move(set)), m_destination(std::move(destination)), m_recordFolder(std::move(recordFolder))
{
}

QList<RestoreMedium> Restore::Needed() const
{
    QList<RestoreMedium> needed;
    for (const RestoreMedium& m : m_set.media)
        if (!m.given)
            needed.append(m);
    return needed;
}

// Finds which medium of the set is mounted and restores from it. OtherRun and AlreadyGiven come
// back before anything is copied; Taken only says that the copying ran, while how it went is in
// Report().
Restore::Took Restore::TakeMedium(Port& port, const QByteArray& mountPoint, const QString& uuid, JobHost& host)
{
    // Known by its catalogue of the run, else by its UUID.
    const MediumListing listing = ListMedium(mountPoint, {}, {});
    // The empty UUID and folder switch off the fall-back to the records, so the listing holds only
    // catalogues. A medium may carry those of several runs; kind and start pick the one that
    // belongs to this set.
    const ListedRun* catalogue = nullptr;
    for (const ListedRun& run : listing.runs)
        if (run.kind == m_set.kind && run.startUtc == m_set.startUtc)
            catalogue = &run;
    qsizetype index = -1;
    for (qsizetype i = 0; i < m_set.media.size(); ++i) {
        const RestoreMedium& m = m_set.media[i];
        // With a catalogue the number in it decides, whatever the UUID. Without one the UUID has
        // to match, and an empty one matches nothing, or two media without a UUID would pass for
        // the same.
        if (catalogue ? m.number == catalogue->medium : (!uuid.isEmpty() && m.uuid == uuid))
            index = i;
    }
    if (index < 0 && !catalogue)
        return Took::OtherRun;
    if (index < 0) {
        if (m_set.allMediaKnown)
            return Took::OtherRun; // the record knows no such medium of the run
        RestoreMedium medium{catalogue->medium, catalogue->label, catalogue->uuid, 0, catalogue->files, false};
        // Keeps the media sorted by number: with 1 and 3 known, medium 2 goes in at index 1.
        const auto at = std::lower_bound(m_set.media.begin(), m_set.media.end(), medium.number,
                                         [](const RestoreMedium& m, int n) { return m.number < n; });
        index = at - m_set.media.begin();
        m_set.media.insert(index, medium);
    }
    // A medium whose restore was stopped is not marked as given, so it gets past this and is
    // worked through again; the files it finished before are then found to be already there.
    if (m_set.media[index].given)
        return Took::AlreadyGiven;
    // The catalogue pointer leads into the local listing, so it is good only until this function
    // returns.
    restoreFrom(port, mountPoint, index, catalogue, host);
    return Took::Taken;
}

// The number alone picks the medium: neither a catalogue nor the UUID is looked at, and the files
// are taken with the sizes and hashes the set has for them.
void Restore::TakeKnownMedium(Port& port, const QByteArray& mountPoint, int number, JobHost& host)
{
    for (qsizetype i = 0; i < m_set.media.size(); ++i)
        if (m_set.media[i].number == number)
            restoreFrom(port, mountPoint, i, nullptr, host);
}

void Restore::restoreFrom(Port& port, const QByteArray& mountPoint, qsizetype index, const ListedRun* catalogue,
                          JobHost& host)
{
    RestoreMedium& medium = m_set.media[index];

    // What the catalogue lists of it (with the hashes), else what the record does.
    QList<ListedFile> files = medium.files;
    if (catalogue) {
        QHash<QByteArray, ListedFile> listed;
        for (const ListedFile& f : catalogue->files)
            listed.insert(f.relative, f);
        // The set decides which files are restored, the catalogue only what is known of them. An
        // entry found in both takes the catalogue's size, time and hash; one the catalogue lacks
        // stays as it is, and one found only in the catalogue is not added.
        for (ListedFile& f : files)
            if (const auto it = listed.constFind(f.relative); it != listed.cend())
                f = *it;
    }
    if (m_set.only)
        files.removeIf([this](const ListedFile& f) { return !m_set.only->contains(f.relative); });

    // Added up after the choice of files, so that the status line runs towards what is really to
    // be read.
    quint64 total = 0;
    for (const ListedFile& f : files)
        total += f.size;
    ProofProgress progress;
    std::vector<RestoreOutcome> outcomes;
    // The lambda fills outcomes on the worker thread. Reading them below needs no lock, because
    // WhileReading joins that thread before it returns.
    WhileReading(port, host, u"復元中 (%1枚目):"_s.arg(medium.number), total, progress,
                 [&] { outcomes = RestoreFiles(mountPoint, files, m_destination, progress); });
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QByteArray& name = files[i].relative;
        // The lists grow from medium to medium. If a medium of 5 files is stopped after 2 and then
        // given again, they end with 5 restored and 2 already there.
        switch (outcomes[size_t(i)]) {
        case RestoreOutcome::Restored:
            m_done.restored.append(name);
            break;
        case RestoreOutcome::AlreadyThere:
            m_done.alreadyThere.append(name);
            break;
        case RestoreOutcome::OtherThere:
            m_done.otherThere.append(name);
            break;
        case RestoreOutcome::Damaged:
            m_done.damaged.append(name);
            break;
        case RestoreOutcome::Missing:
            m_done.missing.append(name);
            break;
        case RestoreOutcome::Refused:
            m_done.refused.append(name);
            break;
        case RestoreOutcome::Failed:
            m_done.failed.append(name);
            break;
        case RestoreOutcome::NotDone:
            m_done.stopped = true;
            break;
        }
    }
    // A medium stopped part way is asked for again.
    medium.given = !progress.stop;
}

RestoreReport Restore::Report() const
{
    // A copy, so that a report can be asked for between two media without changing what has been
    // gathered.
    RestoreReport report = m_done;
    for (const RestoreMedium& m : m_set.media) {
        if (m.given)
            continue;
        report.notGiven.append(m);
        for (const ListedFile& f : m.files)
            if (!m_set.only || m_set.only->contains(f.relative))
                report.onNoMedium.append(f.relative);
    }
    // Tells a set without any media from one whose files were all dealt with; their other lists
    // could look alike.
    report.nothing = m_set.media.isEmpty();
    return report;
}

QString MediumWords(const RestoreMedium& medium)
{
    // Sizes are in units of a million bytes, with one decimal: 12345678 bytes read as 12.3 MB.
    QString words = u"%1枚目"_s.arg(medium.number);
    if (!medium.label.isEmpty())
        words += u' ' + medium.label;
    return words + u' ' + QString::number(double(medium.bytes) / 1e6, 'f', 1) + u" MB"_s;
}

// The count of restored files is shown even when it is 0; the other parts appear only when they
// have something to tell. Most limits the names in each list, not in the whole text, and the media
// that were not given are listed in full.
QString RestoreReportText(const RestoreReport& report, int most)
{
    if (report.nothing)
        return u"復元するものがありません (目録がなく、PCの記録にもこのﾒﾃﾞｨｱがありません)"_s;
    QStringList parts;
    if (report.stopped)
        parts << u"復元は中止されました"_s;
    parts << names(u"復元しました: %1 個"_s, report.restored, most);
    if (!report.alreadyThere.isEmpty())
        parts << u"同じ内容で既にありました: %1 個"_s.arg(report.alreadyThere.size());
    if (!report.damaged.isEmpty())
        parts << names(u"破損していたため復元しませんでした: %1 個"_s, report.damaged, most);
    if (!report.otherThere.isEmpty())
        parts << names(u"別の内容のﾌｧｲﾙがあるため置き換えませんでした: %1 個"_s, report.otherThere, most);
    if (!report.missing.isEmpty())
        parts << names(u"ﾒﾃﾞｨｱにありませんでした: %1 個"_s, report.missing, most);
    if (!report.refused.isEmpty())
        parts << names(u"復元先の外を指す名前のため拒否しました: %1 個"_s, report.refused, most);
    if (!report.failed.isEmpty())
        parts << names(u"復元先に書き込めませんでした: %1 個"_s, report.failed, most);
    if (!report.onNoMedium.isEmpty())
        parts << names(u"挿入されなかったﾒﾃﾞｨｱにあるﾌｧｲﾙ: %1 個"_s, report.onNoMedium, most);
    if (!report.notGiven.isEmpty()) {
        QString text = u"挿入されなかったﾒﾃﾞｨｱ: %1 枚"_s.arg(report.notGiven.size());
        for (const RestoreMedium& m : report.notGiven)
            text += u"\n  "_s + MediumWords(m);
        parts << text;
    }
    return parts.join(u'\n');
}

// 2 when there was nothing to restore, 1 when anything fell short or was stopped, else 0. Files
// that were already there do not count against it, so repeating a complete restore gives 0 again.
int RestoreExitStatus(const RestoreReport& report)
{
    if (report.nothing)
        return 2;
    const bool whole = report.damaged.isEmpty() && report.otherThere.isEmpty() && report.missing.isEmpty()
        && report.refused.isEmpty() && report.failed.isEmpty() && report.onNoMedium.isEmpty()
        && report.notGiven.isEmpty() && !report.stopped;
    return whole ? 0 : 1;
}
