#pragma once
#include "engine/CopyBatch.h"
#include "engine/MediaRecord.h"
#include "engine/RunState.h"

#include <QList>
#include <QStringList>
#include <QString>

// The proof of a finished medium: the files a run committed on it wait here until the medium
// is mounted afresh (the kernel has forgotten what it cached of it) and each is found by its
// name, of its size and bytes.
class MediumProver {
public:
    // A committed copy that waits for its medium's proof.
    struct Held {
        QByteArray source;
        QByteArray sourceRoot;
        quint64 sourceStamp = 0; // as it was copied
        MediumPath destination;
        FindData copied;
        QByteArray sha256;
        int tag = 0;
    };
    // What the medium gave back.
    struct Proof {
        MediumProof proof = MediumProof::Unverified;
        // Its files found whole, read through a fresh mount or, where it had none, where it is mounted.
        QList<Held> whole;
        // Lost, damaged, or on a medium mounted nowhere now.
        QList<Held> lost;
        QString why; // what failed, or what kept it from a fresh mount
        CopyOutcome lostOutcome = CopyOutcome::LostOnMedium; // the exchange's cause for Lost
    };

    MediumProver(Port& port, RunState& state);

    // A copy committed on Medium waits for its proof.
    void Hold(const PendingCopy& copy, const RemovableDrive& medium);
    bool Holding() const { return !m_held.isEmpty(); }
    // Mounts the medium of the held files afresh and reads them back whole through the new
    // mount; the held files are let go. Nothing of the medium may be held open. Where it
    // cannot be mounted afresh the user is told once in the run, and they are read back where
    // it is mounted (not proven, unless one is lost).
    Proof Prove();

private:
    Port& m_port;
    RunState& m_state;
    RemovableDrive m_medium; // of the held files
    QList<Held> m_held;
    bool m_toldUnproven = false; // the user was told that a medium cannot be mounted afresh
};
