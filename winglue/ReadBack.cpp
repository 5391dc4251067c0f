#include "winglue/ReadBack.h"
#include "winglue/AllBytes.h"
#include "winglue/FileCopy.h"
#include "winglue/SourceFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/aio_abi.h>
#include <memory>
#include <mutex>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
constexpr qint64 kPiece = 256 << 10;  // one read of a copy
constexpr qint64 kSlot = kPiece + kDirectBlock; // its buffer: a last piece asks for a byte beyond
constexpr int kDepth = 64;            // reads in flight, at most
// The bytes of the reads in flight, at most: many reads of small copies, which the kernel
// merges where the copies lie side by side on the device, or a few pieces of large ones.
constexpr qint64 kBytesInFlight = 16 * kPiece;

qint64 roundUp(qint64 n)
{
    return (n + kDirectBlock - 1) / kDirectBlock * kDirectBlock;
}

struct FreeDeleter {
    void operator()(char* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<char, FreeDeleter>;

Buffer alignedBuffer(qint64 size)
{
    return Buffer(static_cast<char*>(std::aligned_alloc(size_t(kDirectBlock), size_t(size))));
}

// The kernel's asynchronous reads; invalid where it has no room for them. A context is kept
// for the next read-back when it ends with no read under way: its end waits for a grace
// period of the kernel's (up to a tenth of a second), which would come with every batch.
class AsyncReads {
public:
    AsyncReads()
    {
        {
            Idle& kept = idle();
            const std::lock_guard lock(kept.mutex);
            if (!kept.contexts.empty()) {
                m_context = kept.contexts.back();
                kept.contexts.pop_back();
                return;
            }
        }
        if (syscall(SYS_io_setup, kDepth, &m_context) != 0)
            m_context = 0;
    }
    ~AsyncReads()
    {
        if (!m_context)
            return;
        if (m_lost) {
            (void)syscall(SYS_io_destroy, m_context);
            return;
        }
        Idle& kept = idle();
        const std::lock_guard lock(kept.mutex);
        kept.contexts.push_back(m_context);
    }
    AsyncReads(const AsyncReads&) = delete;
    AsyncReads& operator=(const AsyncReads&) = delete;

    bool valid() const { return m_context != 0; }
    // Reads may still be under way: the context is not kept.
    void lose() { m_lost = true; }
    // How many of the N requests were taken, from the first on.
    long submit(iocb** requests, long n)
    {
        long taken = 0;
        while (taken < n) {
            const long r = syscall(SYS_io_submit, m_context, n - taken, requests + taken);
            if (r < 0 && errno == EINTR)
                continue;
            if (r <= 0)
                break;
            taken += r;
        }
        return taken;
    }
    // Waits for Least reads at least; how many ended, or -1.
    long wait(io_event* events, long max, long least)
    {
        while (true) {
            const long r = syscall(SYS_io_getevents, m_context, least, max, events, nullptr);
            if (r >= 0 || errno != EINTR)
                return r;
        }
    }

private:
    // The contexts kept for the next read-back, of all threads.
    struct Idle {
        std::mutex mutex;
        std::vector<aio_context_t> contexts;
    };
    static Idle& idle()
    {
        static Idle kept;
        return kept;
    }

    aio_context_t m_context = 0;
    bool m_lost = false;
};

class Verifier {
public:
    Verifier(std::span<const SourceComparison> copies, const CopyOpener& open, const ComparedCopy& compared,
             const std::atomic<bool>* stop)
        : m_copies(copies), m_open(open), m_compared(compared), m_stop(stop),
          m_outcomes(copies.size(), CopyOutcome::Copied),
          m_readings(size_t(copies.size())), m_buffers(alignedBuffer(kSlot * (kDepth + 1))),
          m_source(new char[kPiece])
    {
        for (int i = 0; i < kDepth && m_buffers; ++i)
            m_slots[i].buffer = m_buffers.get() + kSlot * i;
    }

    std::vector<CopyOutcome> run()
    {
        if (!m_buffers) {
            std::fill(m_outcomes.begin(), m_outcomes.end(), CopyOutcome::MediumFailed);
            return m_outcomes;
        }
        std::vector<int> idle; // slots without a read
        for (int i = kDepth - 1; i >= 0; --i)
            idle.push_back(i);
        const size_t none = m_readings.size();
        size_t next = 0;        // the next copy to start
        size_t current = none;  // the copy whose pieces are being asked for
        while (true) {
            iocb* asked[kDepth];
            long count = 0;
            while (!idle.empty() && m_bytesInFlight < kBytesInFlight) {
                if (current != none && !wanted(current))
                    current = none;
                if (current == none) {
                    if (next == none || stopped())
                        break;
                    if (start(next))
                        current = next;
                    ++next;
                    continue;
                }
                asked[count++] = ask(idle.back(), current);
                idle.pop_back();
            }
            const long taken = count ? m_async.submit(asked, count) : 0;
            for (long i = taken; i < count; ++i) { // the kernel took no more: read in turn
                const iocb& request = *asked[i];
                const ssize_t r = ::pread(int(request.aio_fildes), reinterpret_cast<char*>(request.aio_buf),
                                          size_t(request.aio_nbytes), qint64(request.aio_offset));
                ended(m_slots[request.aio_data], r < 0 ? -errno : r);
                idle.push_back(int(request.aio_data));
            }
            if (idle.size() == size_t(kDepth)) { // nothing under way
                if (current == none && (next == none || stopped()))
                    return m_outcomes;
                continue;
            }
            // Half of them ended before more are asked for: those are asked for together, and
            // the kernel merges the reads of copies side by side into one request, which a
            // device that takes one at a time (a stick) waits its latency for.
            io_event events[kDepth];
            const long got = m_async.wait(events, kDepth, std::max<long>(1, (kDepth - long(idle.size())) / 2));
            if (got < 0) { // not with a valid context: nothing more is known
                m_async.lose();
                std::fill(m_outcomes.begin(), m_outcomes.end(), CopyOutcome::MediumFailed);
                return m_outcomes;
            }
            for (long i = 0; i < got; ++i) {
                ended(m_slots[events[i].data], events[i].res);
                idle.push_back(int(events[i].data));
            }
        }
    }

private:
    struct Reading {
        FileHandle source;
        CopyReader copy;
        qint64 size = 0;
        qint64 from = 0;      // the bytes compared, from From to End
        qint64 end = 0;
        qint64 asked = 0;     // where the next piece starts
        int reading = 0;      // its reads under way
        bool inFlight = true; // its pieces read at once, else in turn at its end
        bool refused = false; // the file system took no direct read of it
    };
    struct Slot {
        iocb request;
        char* buffer = nullptr;
        size_t file = 0;
        qint64 bytes = 0; // of the copy wanted from request.aio_offset on
    };

    bool stopped() const { return m_stop && m_stop->load(); }

    // Whether more of the copy is to be asked for.
    bool wanted(size_t file) const
    {
        const Reading& r = m_readings[file];
        return r.inFlight && r.asked < r.end && m_outcomes[file] == CopyOutcome::Copied && !stopped();
    }

    // Opens the copy and its source; false when it is decided without reads in flight.
    bool start(size_t file)
    {
        const SourceComparison& copy = m_copies[file];
        Reading& r = m_readings[file];
        bool folderUnreadable = false;
        r.source.reset(m_sources.open(copy.source, copy.sourceRoot, &folderUnreadable));
        struct stat st;
        if (!r.source.valid() || fstat(r.source.fd(), &st) != 0 || SourceStamp(st) != copy.sourceStamp) {
            m_outcomes[file] = CopyOutcome::SourceChanged;
            finish(file);
            return false;
        }
        r.size = st.st_size;
        r.from = r.asked = std::clamp<qint64>(copy.from, 0, r.size);
        r.end = copy.to < 0 ? r.size : std::clamp<qint64>(copy.to, r.from, r.size);
        r.copy = m_open(file, O_RDONLY | O_DIRECT | O_NOATIME);
        r.inFlight = r.copy.valid() && m_async.valid();
        if (!r.inFlight || r.from == r.end) {
            finish(file);
            return false;
        }
        return true;
    }

    // The next piece of File, asked for in slot Index.
    iocb* ask(int index, size_t file)
    {
        Reading& r = m_readings[file];
        Slot& slot = m_slots[index];
        slot.file = file;
        slot.bytes = std::min(kPiece, r.end - r.asked);
        slot.request = iocb();
        slot.request.aio_data = quint64(index);
        slot.request.aio_lio_opcode = IOCB_CMD_PREAD;
        slot.request.aio_fildes = quint32(r.copy.fd());
        slot.request.aio_buf = quint64(reinterpret_cast<quintptr>(slot.buffer));
        slot.request.aio_nbytes = quint64(askedFor(r.asked, slot.bytes, r.size));
        slot.request.aio_offset = r.asked;
        r.asked += slot.bytes;
        ++r.reading;
        m_bytesInFlight += slot.bytes;
        return &slot.request;
    }

    // A read of Slot ended with Result (bytes, or -errno).
    void ended(const Slot& slot, qint64 result)
    {
        Reading& r = m_readings[slot.file];
        CopyOutcome& outcome = m_outcomes[slot.file];
        --r.reading;
        m_bytesInFlight -= slot.bytes;
        if (outcome == CopyOutcome::Copied && r.inFlight) {
            if (result == -EINVAL) { // no direct reads after all
                r.inFlight = false;
                r.refused = true;
            } else if (result < 0) {
                outcome = CopyOutcome::MediumFailed;
            } else if (result != slot.bytes) { // a medium that holds less, or more, than was written
                outcome = CopyOutcome::ReadBackWrong;
            } else {
                outcome = compare(r.source.fd(), slot.buffer, slot.bytes, qint64(slot.request.aio_offset));
            }
        }
        if (r.reading == 0 && !wanted(slot.file))
            finish(slot.file);
    }

    // Copied when the source's N bytes at At are Data. A source that no longer reads there
    // (it shrank, or its disk fails) is the source's fault, never the medium's: its copy is
    // taken back and copied again, and that copy tells what the source did.
    CopyOutcome compare(int source, const char* data, qint64 n, qint64 at)
    {
        if (!ReadAll(source, m_source.get(), n, at))
            return CopyOutcome::SourceChanged;
        return std::memcmp(data, m_source.get(), size_t(n)) == 0 ? CopyOutcome::Copied : CopyOutcome::ReadBackWrong;
    }

    // Decides File's outcome, closes it and tells it.
    void finish(size_t file)
    {
        Reading& r = m_readings[file];
        CopyOutcome& outcome = m_outcomes[file];
        if (outcome == CopyOutcome::Copied && !r.inFlight)
            outcome = readInTurn(file);
        // Stopped before it was compared whole: nothing is known of it.
        const bool whole = r.inFlight ? r.asked == r.end : !stopped();
        struct stat after;
        if (outcome == CopyOutcome::Copied
            && (fstat(r.source.fd(), &after) != 0 || SourceStamp(after) != m_copies[file].sourceStamp))
            outcome = CopyOutcome::SourceChanged;
        const qint64 bytes = r.end - r.from;
        r = Reading();
        if (m_compared && (whole || outcome != CopyOutcome::Copied))
            m_compared(file, outcome, bytes);
    }

    // Reads the copy one piece after another: past the page cache where it is open so and
    // the file system takes it, else through the page cache with its pages dropped.
    CopyOutcome readInTurn(size_t file)
    {
        Reading& r = m_readings[file];
        const auto throughTheCache = [&] {
            r.copy = m_open(file, O_RDONLY | O_NOATIME);
            if (r.copy.valid())
                (void)posix_fadvise(r.copy.fd(), 0, 0, POSIX_FADV_DONTNEED);
            return r.copy.valid();
        };
        bool direct = r.copy.valid() && !r.refused;
        if (!direct && !throughTheCache())
            return CopyOutcome::MediumFailed;
        char* buffer = m_buffers.get() + kSlot * kDepth; // not a slot's: their reads may be under way
        for (qint64 done = r.from; done < r.end && !stopped();) {
            const qint64 want = std::min(kPiece, r.end - done);
            const ssize_t got = ::pread(r.copy.fd(), buffer, size_t(askedFor(done, want, r.size)), done);
            if (got < 0 && errno == EINVAL && direct) {
                direct = false;
                if (!throughTheCache())
                    return CopyOutcome::MediumFailed;
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                return CopyOutcome::MediumFailed;
            if (got != want)
                return CopyOutcome::ReadBackWrong;
            if (const CopyOutcome same = compare(r.source.fd(), buffer, got, done); same != CopyOutcome::Copied)
                return same;
            done += got;
        }
        return CopyOutcome::Copied;
    }

    // The bytes to ask for to get the Bytes at At of a copy of Size: whole blocks, and for
    // its last piece a byte beyond, which a copy longer than its source gives.
    static qint64 askedFor(qint64 at, qint64 bytes, qint64 size)
    {
        return roundUp(bytes + (at + bytes == size ? 1 : 0));
    }

    std::span<const SourceComparison> m_copies;
    const CopyOpener& m_open;
    const ComparedCopy& m_compared;
    const std::atomic<bool>* m_stop;
    std::vector<CopyOutcome> m_outcomes;
    std::vector<Reading> m_readings;
    SourceFiles m_sources;
    Buffer m_buffers; // the slots' and one more, for reads in turn
    Slot m_slots[kDepth];
    qint64 m_bytesInFlight = 0; // of the copies, asked for in the slots
    std::unique_ptr<char[]> m_source; // a piece of a source
    // Ended before the buffers are freed: a lost one waits there for the reads still under way.
    AsyncReads m_async;
};
} // namespace

std::vector<CopyOutcome> CompareWithSources(std::span<const SourceComparison> comparisons, const CopyOpener& open,
                                            const ComparedCopy& compared, const std::atomic<bool>* stop)
{
    return Verifier(comparisons, open, compared, stop).run();
}

std::vector<CopyOutcome> ReadBack(const QList<CopyToVerify>& copies, const VerifiedCopy& verified)
{
    std::vector<SourceComparison> comparisons;
    comparisons.reserve(size_t(copies.size()));
    for (const CopyToVerify& copy : copies)
        comparisons.push_back({copy.source, copy.sourceRoot, copy.copy->sourceStamp, copy.from, copy.to});
    const CopyOpener open = [&](size_t index, int flags) {
        return CopyReader(copies[qsizetype(index)].copy->temporary, flags);
    };
    const ComparedCopy compared = [&](size_t index, CopyOutcome outcome, qint64 bytes) {
        if (outcome == CopyOutcome::Copied)
            TemporaryFile::PartReadBack(copies[qsizetype(index)].copy->temporary, bytes);
        if (verified)
            verified(qsizetype(index), outcome);
    };
    return CompareWithSources(comparisons, open, compared);
}
