// The row loop of the copy run, and the steps of each file of a run.
#include "engine/RowLoop.h"
#include "support/ByteSum.h"
#include "support/FolderSizes.h"
#include "support/RowFiles.h"

RowLoop::RowLoop(Port& port, RunState& state, RunLedger& ledger, CommitPipeline& pipeline, MediaSpanner& spanner)
    : m_port(port), m_state(state), m_plan(state.plan()), m_ledger(ledger), m_pipeline(pipeline), m_spanner(spanner)
{
}

void RowLoop::FindRowFiles(const PlannedRow& row, int ledgerRow, FileList& files)
{
    if (!RowFiles(m_plan.sourceFolder, row.path, m_plan.masks, files)) {
        m_ledger.Skip(JoinPath(m_plan.sourceFolder, row.path), SkipReason::FolderUnreadable);
        m_ledger.FileMissed(ledgerRow);
    }
}

qint64 RowLoop::CheckedRowBytes()
{
    // The Abort item ends the scan between folders, and within one every few thousand entries.
    struct ScanStopped {};
    constexpr int kEntriesBetweenLooks = 4096;
    int entries = 0;
    const auto eachEntry = [&](const QByteArray&) {
        if (++entries % kEntriesBetweenLooks == 0 && !m_state.Running())
            throw ScanStopped{};
    };
    qint64 bytes = 0;
    try {
        for (const PlannedRow& row : std::as_const(m_plan.rows)) {
            if (!row.checked)
                continue;
            // The size calculation's records, when they are current.
            if (row.bytes)
                bytes = AddBytes(bytes, *row.bytes);
            else if (m_state.Running())
                bytes = AddBytes(bytes, FolderBytes(m_plan.sourceFolder, row.path, m_plan.masks, eachEntry));
            else
                break;
        }
    } catch (const ScanStopped&) {
    }
    return bytes;
}

void RowLoop::CopyRows()
{
    m_state.StartProgress(CheckedRowBytes());
    FileList files;
    const int rows = static_cast<int>(m_plan.rows.size());
    for (m_state.FFolderIndex = 0; m_state.Running() && m_state.FFolderIndex < rows; ++m_state.FFolderIndex) {
        const int index = m_state.FFolderIndex;
        const PlannedRow& row = m_plan.rows[index];
        if (!row.checked)
            continue;
        m_state.host().RowChanged(index, RowState::Copying);
        // Done once the ledger holds every file of it committed.
        const int ledgerRow = m_ledger.OpenRow(index);
        m_spanner.MakeRowFolder(m_spanner.Chosen(), row.path);
        m_state.SetStatus(DisplayPath(row.path) + QStringLiteral(" ﾌｧｲﾙ検索中"));
        FindRowFiles(row, ledgerRow, files);
        CopyFiles(files.paths(), ledgerRow);
        files.clear();
    }
    FinishCopies();
    // An aborted run leaves no history file.
    if (!m_state.Running())
        m_ledger.RemoveHistoryFile();
}

CopyOutcome RowLoop::CopyEntry(const QByteArray& source, int index, int count, int row,
                               std::span<const QByteArray> next)
{
    m_state.SetStatus(QStringLiteral("(%1/%2) %3 ｺﾋﾟｰ中").arg(index + 1).arg(count).arg(DisplayPath(ExtractFileName(source))));
    const CopyOutcome outcome = m_spanner.CopySpanning(source, row, next);
    if (outcome != CopyOutcome::Copied) {
        const OutcomeMeaning meaning = MeaningOf(outcome);
        if (meaning.effect == OutcomeMeaning::Skip) // a folder that cannot be read is named, not its files
            m_ledger.Skip(outcome == CopyOutcome::SourceFolderUnreadable ? ExtractFilePath(source) : source,
                          meaning.reason);
        m_ledger.FileDropped(row);
        // No longer part of the run's bytes.
        if (const std::optional<FindData> entry = m_port.FindFirstFile(source))
            m_state.Progress().fileGivenUp(qint64(entry->size));
    }
    m_pipeline.CommitWhenDue();
    return outcome;
}

void RowLoop::CopyTakenBack(int index, int count)
{
    while (m_state.Running() && m_pipeline.HasTakenBack()) {
        const CommitPipeline::TakenBack file = m_pipeline.TakeBack();
        // It was on a medium once: when the user gives up, it is named as not written.
        if (CopyEntry(file.source, index, count, file.row) != CopyOutcome::Copied && !m_state.Running())
            m_ledger.Skip(file.source, SkipReason::NotWritten);
    }
}

void RowLoop::FinishCopies()
{
    // Until everything is durable and its medium finished (with verification: proven), also
    // what a commit before the last exchange or the last medium's proof lost, or the user
    // gives up. After an abort the medium is proven for what it holds.
    do {
        while ((!m_pipeline.CommitBatch() || m_pipeline.HasTakenBack()) && m_state.Running())
            CopyTakenBack(0, 1);
        m_pipeline.FinishMedium();
    } while (m_pipeline.HasTakenBack() && m_state.Running());
    m_pipeline.DropTakenBack();
}

void RowLoop::CopyFiles(const QByteArrayList& files, int row)
{
    const int count = static_cast<int>(files.size());
    int i = 0;
    for (; m_state.Running() && i < count; ++i) {
        CopyTakenBack(i, count);
        m_ledger.FileInFlight(row);
        CopyEntry(files[i], i, count, row, std::span(files).subspan(size_t(i) + 1));
    }
    // Its lines are written with the next flush that finds all its files durable.
    m_ledger.CloseRow(row, i == count && m_state.Running());
}
