#pragma once
#include "winglue/LongPath.h"

#include <QByteArray>
#include <sys/types.h>

// Keeps a second copy off a medium that a copy is writing, in this process or in any other of
// this user or of root: a file under /run/lock (else $XDG_RUNTIME_DIR) named by the identity
// of the medium's file system, locked with flock while the lock lives. The lock lies off the
// medium, since not every FUSE driver honours a lock on a file of its own, and the kernel lets
// go of it when its process ends, killed or not.
class MediumLock {
public:
    enum class State {
        Held,  // this copy writes the medium
        Busy,  // another copy is writing it
        None,  // no place for the lock, or no medium mounted there: nothing is kept off
    };

    // Locks the file system mounted at Root when it is Device's (any when Device is 0), at
    // once or not at all.
    MediumLock(const QByteArray& root, dev_t device);
    MediumLock(const MediumLock&) = delete;
    MediumLock& operator=(const MediumLock&) = delete;
    ~MediumLock();

    State state() const { return m_state; }

private:
    State m_state = State::None;
    FileHandle m_file;
    QByteArray m_path;
};
