#pragma once
#include <QString>

class QObject;
class QThread;

// The audio outputs play on a thread of their own: they keep playing while the user-interface
// thread waits or goes on, and an audio system that stalls never holds that thread up.

// Moves Worker to a new thread named Name and starts it; Worker is deleted on that thread
// when the thread ends.
QThread* StartAudioThread(QObject* worker, const QString& name);
// Ends the thread, waiting a moment at most: a thread stuck in the audio system is left
// behind rather than hang the caller.
void StopAudioThread(QThread* thread);
