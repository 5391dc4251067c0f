/*
 * Gives a worker object its own thread with an event loop, and later ends that loop with a bounded
 * wait.
 */
#include "winglue/AudioThread.h"
#include "winglue/Logging.h"

#include <QDeadlineTimer>
#include <QThread>

QThread* StartAudioThread(QObject* worker, const QString& name)
{
    auto* thread = new QThread;
    thread->setObjectName(name);
    worker->moveToThread(thread);
    QObject::connect(thread, &QThread::finished, worker, &QObject::deleteLater);
    thread->start();
    return thread;
}

void StopAudioThread(QThread* thread)
{
    if (!thread)
        return;
    thread->quit();
    // A QThread must not be deleted while it runs, so only one that ended within 2000 ms is.
    if (thread->wait(QDeadlineTimer(2000)))
        delete thread;
    else
        qCWarning(lcBrindlemar) << "the audio thread" << thread->objectName() << "does not end: left behind";
}
