// The proof of a finished medium through a fresh mount.
#include "engine/MediumProver.h"
#include "support/FileDir.h"
#include "winglue/FileProof.h"
#include "winglue/Logging.h"

#include <chrono>
#include <future>
#include <vector>

MediumProver::MediumProver(Port& port, RunState& state) : m_port(port), m_state(state) {}

void MediumProver::Hold(const PendingCopy& copy, const RemovableDrive& medium)
{
    if (m_held.isEmpty())
        m_medium = medium;
    // One of another medium is not found on this one: it is copied again, never trusted.
    m_held.append({copy.source, copy.sourceRoot, copy.result.sourceStamp, copy.destination, copy.result.copied,
                   copy.result.sha256, copy.tag});
}

namespace {
// Why a medium that was not mounted afresh is not proven, as the user reads it.
QString WhyNotRemounted(RemountOutcome outcome)
{
    switch (outcome) {
    case RemountOutcome::NotRemovable:
        return QStringLiteral("ﾒﾃﾞｨｱがﾄﾞﾗｲﾌﾞにありません");
    case RemountOutcome::NoWay:
        return QStringLiteral("ﾒﾃﾞｨｱをﾏｳﾝﾄし直す手段がありません");
    case RemountOutcome::Busy:
        return QStringLiteral("ほかのﾌﾟﾛｸﾞﾗﾑがﾒﾃﾞｨｱのﾌｧｲﾙを開いています");
    case RemountOutcome::MountFailed:
        return QStringLiteral("ﾒﾃﾞｨｱをﾏｳﾝﾄし直せませんでした");
    case RemountOutcome::Remounted:
        return {};
    }
    Q_UNREACHABLE();
}
}

MediumProver::Proof MediumProver::Prove()
{
    Proof proof;
    QList<Held> held = std::exchange(m_held, {});
    m_state.SetStatus(QStringLiteral("ﾒﾃﾞｨｱを読み直して照合中"));
    const RemountResult remount = m_port.RemountMedium(m_medium);
    QByteArray root = remount.drive.mountPoint;
    switch (remount.outcome) {
    case RemountOutcome::Remounted:
        break;
    case RemountOutcome::MountFailed: // unmounted and mounted nowhere: nothing of it can be trusted
        proof.proof = MediumProof::Failed;
        proof.why = WhyNotRemounted(remount.outcome);
        proof.lost = std::move(held);
        proof.lostOutcome = CopyOutcome::NotMountedAgain;
        return proof;
    case RemountOutcome::NotRemovable:
    case RemountOutcome::NoWay:
    case RemountOutcome::Busy:
        // Read back whole where it is mounted, past the page cache, but not through a fresh
        // mount: not verified.
        root = m_medium.mountPoint;
        proof.why = WhyNotRemounted(remount.outcome);
        if (!std::exchange(m_toldUnproven, true))
            m_state.ShowMessage(QStringLiteral("書き込んだﾌｧｲﾙをﾒﾃﾞｨｱから読み直して確かめられません (")
                                + proof.why + QStringLiteral(")。このﾒﾃﾞｨｱのﾌｧｲﾙは未照合です"));
        break;
    }
    std::vector<FileToProve> files;
    files.reserve(size_t(held.size()));
    for (const Held& file : std::as_const(held))
        files.push_back({file.destination.relative, file.copied.size, file.sha256, file.source, file.sourceRoot, file.sourceStamp});
    ProofProgress progress;
    auto reading = std::async(std::launch::async, [&] { return ProveFiles(root, files, progress); });
    // The Abort item stops it: what was not read is not counted as copied.
    while (reading.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready)
        if (!m_state.host().Wanted())
            progress.stop = true;
    const std::vector<ProofOutcome> outcomes = reading.get();
    for (qsizetype i = 0; i < held.size(); ++i) {
        const ProofOutcome outcome = outcomes[size_t(i)];
        if (outcome == ProofOutcome::Whole) {
            proof.whole.append(held[i]);
        } else {
            qCWarning(lcBrindlemar) << "read back from" << root << "," << held[i].destination.relative << "is not whole:" << int(outcome);
            proof.lost.append(held[i]);
        }
    }
    const bool afresh = remount.outcome == RemountOutcome::Remounted;
    if (proof.lost.isEmpty()) {
        proof.proof = afresh ? MediumProof::Proven : MediumProof::NotProven;
        return proof;
    }
    proof.proof = MediumProof::Failed;
    proof.why = QStringLiteral("%1 個のﾌｧｲﾙが失われていました: %2")
                    .arg(proof.lost.size())
                    .arg(DisplayPath(proof.lost.first().destination.relative));
    return proof;
}
