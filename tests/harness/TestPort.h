#pragma once
#include "winglue/CopySession.h"
#include "winglue/LinuxPort.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

// The Linux port with the sounds, waits and the desktop viewer recorded instead of
// performed (as "beep 440 100", "sleep 500", "wave /x.wav", "open /x.TXT"), so tests
// neither wait nor need an audio device. Notifications are recorded ("notify SUMMARY\nBODY")
// and sent on the fixture's bus. Everything else is the real port.
// Runs Call on the thread of the test's event loop, waiting for it.
template <class Call> void OnTestThread(Call&& call)
{
    if (QThread::currentThread() == QCoreApplication::instance()->thread())
        call();
    else
        QMetaObject::invokeMethod(QCoreApplication::instance(), std::forward<Call>(call), Qt::BlockingQueuedConnection);
}

class TestPort;

// A session that runs the test's hooks around each file copy of the real one; the hooks run
// on the test's thread, as a user's actions would, while the run waits.
class HookedSession : public CopySession {
public:
    HookedSession(TestPort& port, std::unique_ptr<CopySession> real) : m_port(port), m_real(std::move(real)) {}

    const RemovableDrive& Medium() const override { return m_real->Medium(); }
    bool MakeFolder(const QByteArray& relative) override { return m_real->MakeFolder(relative); }
    inline CopyResult CopyFile(const QByteArray& src, const MediumPath& dst, const CopyRequest& request) override;
    FlushMark MarkFlush() override { return m_real->MarkFlush(); }
    inline bool Flush(const FlushMark& mark) override;
    std::vector<CopyOutcome> VerifyFiles(const QList<CopyToVerify>& copies, const VerifiedCopy& verified) override
    {
        return m_real->VerifyFiles(copies, verified);
    }
    CopyOutcome CommitFile(const MediumPath& dst, Temporary& temporary, bool replace) override
    {
        return m_real->CommitFile(dst, temporary, replace);
    }
    void LetCachedPagesGo(const Temporary& temporary) override { m_real->LetCachedPagesGo(temporary); }
    void DiscardFile(Temporary& temporary) override { m_real->DiscardFile(temporary); }
    QByteArray WriteCatalogue(const QByteArray& name, const QByteArray& bytes, int* error) override
    {
        return m_real->WriteCatalogue(name, bytes, error);
    }
    bool TellsCaseApart() override { return m_real->TellsCaseApart(); }
    void CloseFolders() override { m_real->CloseFolders(); }

private:
    TestPort& m_port;
    std::unique_ptr<CopySession> m_real;
};

class TestPort : public LinuxPort {
public:
    using LinuxPort::LinuxPort;

    QStringList calls;
    // Runs as each call is recorded.
    std::function<void(const QString& call)> onCall;
    // Replaces the eject when set.
    std::function<bool(const QByteArray& root)> eject;
    // Runs before each file copy, as a user acting while the run goes on would.
    std::function<void(const QByteArray& src, const QByteArray& dst)> beforeCopy;

    // A slow medium: a pause after every chunk written.
    int chunkPauseMs = 0;
    // A slow medium's flush: a pause before each (on the thread that flushes).
    std::atomic<int> flushPauseMs = 0;
    // Runs after every chunk of a file copied (Done bytes of Src so far).
    std::function<void(const QByteArray& src, qint64 done)> afterChunk;
    // Whether the desktop has a viewer for documents.
    bool documentViewer = true;

    // The real session, with the hooks around each file copy.
    std::unique_ptr<CopySession> OpenSession(const RemovableDrive& drive) override
    {
        return std::make_unique<HookedSession>(*this, LinuxPort::OpenSession(drive));
    }

    // Replaces the remount of a medium when set (a fixture drive table names devices that are
    // not there, under which the real one would unmount the test's medium).
    std::function<RemountResult(const RemovableDrive& drive)> remount;
    RemountResult RemountMedium(const RemovableDrive& drive) override
    {
        return remount ? remount(drive) : LinuxPort::RemountMedium(drive);
    }
    // For a fixture drive table: the medium stays mounted as it is, and its proof reads it
    // there past the page cache.
    static RemountResult LeftMounted(const RemovableDrive& drive) { return {RemountOutcome::Remounted, drive}; }

    // The window's watch on the mount table: the fixture tells it of a change as the kernel
    // tells the real port.
    void WatchMounts(std::function<void()> changed) override
    {
        m_mountsChanged = changed;
        LinuxPort::WatchMounts(std::move(changed));
    }
    void mountsChanged()
    {
        if (m_mountsChanged)
            m_mountsChanged();
    }

    void Sleep(qint64 ms) override { record(QStringLiteral("sleep %1").arg(ms)); }
    // Added to the tick clock: a test moves it on, as time a dialog stood open would.
    std::atomic<quint32> tickAheadMs = 0;
    quint32 GetTickCount() override { return LinuxPort::GetTickCount() + tickAheadMs; }
    // The wall clock, when set; else the real one.
    std::optional<QDateTime> now;
    QDateTime Now() override { return now ? *now : LinuxPort::Now(); }
    // The wait is recorded as a sleep and Then runs at once.
    void After(qint64 ms, QObject*, std::function<void()> then) override
    {
        Sleep(ms);
        then();
    }
    void Beep(int frequency, int ms) override
    {
        record(QStringLiteral("beep %1 %2").arg(frequency).arg(ms));
    }
    void PlaySound(const QString& file) override { record(QStringLiteral("wave ") + file); }
    bool OpenDocument(const QString& path) override
    {
        record(QStringLiteral("open ") + path);
        return documentViewer;
    }
    void Notify(const QString& summary, const QString& body) override
    {
        record(QStringLiteral("notify ") + summary + QLatin1Char('\n') + body);
        LinuxPort::Notify(summary, body);
    }
    bool EjectMedia(const QByteArray& root) override
    {
        record(QStringLiteral("eject ") + QString::fromUtf8(root));
        return eject ? eject(root) : LinuxPort::EjectMedia(root);
    }
    // On the test's thread; a call made on another (a beep script's) is recorded there in
    // turn, before whatever that thread posts after it.
    void record(const QString& call)
    {
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            QMetaObject::invokeMethod(&m_recorder, [this, call] { record(call); }, Qt::QueuedConnection);
            return;
        }
        calls.append(call);
        if (onCall)
            onCall(call);
    }
    // The recorded calls of one kind ("beep", "sleep", ...).
    QStringList callsOf(const QString& kind) const
    {
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(kind + QLatin1Char(' ')))
                out.append(c);
        return out;
    }

private:
    std::function<void()> m_mountsChanged;
    QObject m_recorder; // on the test's thread: what is recorded from elsewhere goes with the port
};

CopyResult HookedSession::CopyFile(const QByteArray& src, const MediumPath& dst, const CopyRequest& request)
{
    if (m_port.beforeCopy)
        OnTestThread([&] { m_port.beforeCopy(src, dst.root + '/' + dst.relative); });
    CopyRequest slowed = request;
    if (m_port.chunkPauseMs > 0 || m_port.afterChunk)
        slowed.progress = [this, src, progress = request.progress](qint64 done, qint64 total) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_port.chunkPauseMs));
            if (m_port.afterChunk)
                OnTestThread([&] { m_port.afterChunk(src, done); });
            if (progress)
                progress(done, total);
        };
    return m_real->CopyFile(src, dst, slowed);
}

bool HookedSession::Flush(const FlushMark& mark)
{
    if (const int pause = m_port.flushPauseMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(pause));
    return m_real->Flush(mark);
}
