// The catalogue of each finished medium, and its room kept free.
#include "engine/CatalogueWriter.h"
#include "engine/MediumCatalogue.h"
#include "engine/RunLedger.h"
#include "winglue/ContentHash.h"
#include "winglue/Logging.h"

#include <algorithm>
#include <cstring>

namespace {
// Above this much room left beyond the catalogue's, the medium is not asked again.
constexpr qint64 kLookAgainBelow = 8 << 20;
constexpr qint64 kLeastCluster = 4 << 10;
constexpr qint64 kLargestCluster = 128 << 10;

qint64 roundUp(qint64 bytes, qint64 unit)
{
    return (bytes + unit - 1) / unit * unit;
}

qint64 clusterOf(std::optional<qint64> capacity)
{
    // FAT and exFAT keep clusters to about 2^16 per medium or more; ext2/3/4 blocks are 4 KiB.
    return std::clamp<qint64>(capacity.value_or(0) >> 16, kLeastCluster, kLargestCluster);
}

CatalogueFile fileOf(const QByteArray& relative, const CopyResult& result)
{
    return {relative, result.copied.size, result.copied.lastWriteUtc, result.sha256};
}

// The bytes of a copy's lines in the catalogue, its digest known yet or not (one taken beside
// the copy comes with its commit): every digest is as long.
qint64 linesSize(const QByteArray& relative, const CopyResult& result)
{
    CatalogueFile file = fileOf(relative, result);
    file.sha256 = QByteArray(Sha256::kSize, '\0');
    return CatalogueLines(file).size();
}
}

CatalogueWriter::CatalogueWriter(Port& port, RunState& state, const RunLedger& ledger)
    : m_port(port), m_state(state), m_ledger(ledger)
{
}

qint64 CatalogueWriter::RoomFor(qint64 bytes, std::optional<qint64> capacity)
{
    const qint64 cluster = clusterOf(capacity);
    return roundUp(bytes, cluster) + 2 * cluster;
}

void CatalogueWriter::StartMedium(const RemovableDrive& target)
{
    m_roomMedium = m_state.FMediaNo;
    Catalogue head;
    head.kind = m_ledger.record().kind();
    head.startUtc = m_ledger.record().startUtc();
    head.sourceFolder = m_state.plan().sourceFolder;
    head.medium = m_state.FMediaNo;
    head.label = target.label;
    head.uuid = target.uuid;
    m_reserved = CatalogueHead(head).size() + m_lines.size();
    m_free.reset();
}

void CatalogueWriter::KeepRoom(CopySession& session, const RemovableDrive& target, const MediumPath& destination,
                               CopyResult& result, bool fresh)
{
    if (!m_state.plan().catalogue || result.outcome != CopyOutcome::Copied)
        return;
    if (m_roomMedium != m_state.FMediaNo)
        StartMedium(target);
    const qint64 reserved = m_reserved + linesSize(destination.relative, result);
    const qint64 room = RoomFor(reserved, target.size);
    if (!m_free || *m_free - room < kLookAgainBelow)
        m_free = m_port.DiskFree(target.mountPoint);
    if (m_free && *m_free < room) {
        session.DiscardFile(result.temporary);
        result.outcome = fresh ? CopyOutcome::TooLarge : CopyOutcome::MediumFull;
        m_free.reset();
        return;
    }
    m_reserved = reserved;
    if (m_free) // what the copy takes, in clusters, and a cluster of its folder's
        *m_free -= roundUp(qint64(result.copied.size), clusterOf(target.size)) + clusterOf(target.size);
}

void CatalogueWriter::Committed(const PendingCopy& copy)
{
    if (!m_state.plan().catalogue)
        return;
    if (copy.result.sha256.size() != 32) {
        qCWarning(lcBrindlemar) << "no hash of" << copy.destination.relative << "- it is left out of the catalogue";
        return;
    }
    m_medium = m_state.FMediaNo;
    m_lines += CatalogueLines(fileOf(copy.destination.relative, copy.result));
}

void CatalogueWriter::Write(CopySession& session)
{
    const QByteArray lines = std::exchange(m_lines, {});
    m_roomMedium = 0; // the next copy, on this medium or another, keeps the room afresh
    if (!m_state.plan().catalogue || lines.isEmpty())
        return;
    const RemovableDrive& medium = session.Medium();
    Catalogue catalogue;
    catalogue.kind = m_ledger.record().kind();
    catalogue.startUtc = m_ledger.record().startUtc();
    catalogue.sourceFolder = m_state.plan().sourceFolder;
    catalogue.medium = m_medium;
    catalogue.label = medium.label;
    catalogue.uuid = medium.uuid;
    int error = 0;
    const QByteArray name = CatalogueName(catalogue.kind, catalogue.startUtc, catalogue.medium);
    if (session.WriteCatalogue(name, CatalogueHead(catalogue) + lines, &error).isEmpty()) {
        qCWarning(lcBrindlemar) << "the catalogue" << name << "could not be written on" << medium.mountPoint << ":"
                                << std::strerror(error);
        m_state.ShowMessage(QString::number(catalogue.medium) + QStringLiteral("枚目のﾒﾃﾞｨｱに目録を書けませんでした: ")
                            + QString::fromLocal8Bit(std::strerror(error)));
    }
    session.CloseFolders(); // the medium may be taken out now
}
