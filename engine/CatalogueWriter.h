#pragma once
#include "engine/CopyBatch.h"
#include "engine/RunState.h"

#include <QByteArray>

class RunLedger;

// The catalogue of each medium a run finishes (engine/MediumCatalogue), when the plan asks
// for one: the files this run committed there, written at its root through the medium's
// session once its last batch is committed. Its room is kept free as the medium fills: a
// copy after which the medium would no longer hold the catalogue (as it stands with that
// copy's lines, and a few blocks of the file system's) is dropped and asks for the next
// medium, so that the catalogue is always written whole.
class CatalogueWriter {
public:
    CatalogueWriter(Port& port, RunState& state, const RunLedger& ledger);

    // Result, just copied onto Target as Destination, if the medium keeps the catalogue's
    // room with it; else its temporary is dropped and its outcome is MediumFull, or TooLarge
    // on a medium that held nothing (Fresh): no medium would hold both.
    void KeepRoom(CopySession& session, const RemovableDrive& target, const MediumPath& destination,
                  CopyResult& result, bool fresh);
    // A copy of medium FMediaNo is durable: its lines in that medium's catalogue.
    void Committed(const PendingCopy& copy);
    // The medium of Session is finished: its catalogue at its root, when this run committed a
    // file there. A second catalogue of the medium starts afresh.
    void Write(CopySession& session);

    // The bytes kept free for a catalogue of Bytes on a medium of Capacity: its clusters
    // (guessed from the capacity, at least 4 KiB) and two more, for the folder entries.
    static qint64 RoomFor(qint64 bytes, std::optional<qint64> capacity);

private:
    // The medium whose room is kept: the one in use, with what the run wrote there so far.
    void StartMedium(const RemovableDrive& target);

    Port& m_port;
    RunState& m_state;
    const RunLedger& m_ledger;
    int m_roomMedium = 0;        // the medium whose room is kept, 0 before the first
    qint64 m_reserved = 0;       // the catalogue's bytes with every copy written there
    std::optional<qint64> m_free; // the medium's free bytes as last looked at, less what was written since
    int m_medium = 0;            // the medium of the committed lines
    QByteArray m_lines;          // of the files committed there, in order
};
