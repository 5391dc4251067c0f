#pragma once
#include "winglue/LinuxPort.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>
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
    // Runs after every chunk of a file copied (Done bytes of Src so far).
    std::function<void(const QByteArray& src, qint64 done)> afterChunk;
    // Whether the desktop has a viewer for documents.
    bool documentViewer = true;

    // The hooks run on the test's thread, as a user's actions would, while the run waits.
    CopyResult CopyFile(const QByteArray& src, const MediumPath& dst, const CopyRequest& request) override
    {
        if (beforeCopy)
            OnTestThread([&] { beforeCopy(src, dst.root + '/' + dst.relative); });
        CopyRequest slowed = request;
        if (chunkPauseMs > 0 || afterChunk)
            slowed.progress = [this, src, progress = request.progress](qint64 done, qint64 total) {
                std::this_thread::sleep_for(std::chrono::milliseconds(chunkPauseMs));
                if (afterChunk)
                    OnTestThread([&] { afterChunk(src, done); });
                if (progress)
                    progress(done, total);
            };
        return LinuxPort::CopyFile(src, dst, slowed);
    }

    void Sleep(qint64 ms) override { record(QStringLiteral("sleep %1").arg(ms)); }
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
    QObject m_recorder; // on the test's thread: what is recorded from elsewhere goes with the port
};
