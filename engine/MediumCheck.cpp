/*
 * Checks a mounted medium against the files its listing names, and turns the result into an exit
 * status and a report. CheckMedium remounts the drive first, lists and reads the files at the
 * mount point that gave, then counts the outcomes for the whole medium and for each run. Runs that
 * have a record on the PC get a line with their own counts, unless the check was stopped. The list
 * of files, the proofs and their outcomes run in step by index, so none may be reordered or
 * filtered alone.
 */
#include "engine/MediumCheck.h"
#include "engine/MediumListing.h"
#include "engine/ReadingProgress.h"
#include "engine/MediumCatalogue.h"
#include "support/History.h"
#include "winglue/FileProof.h"

#include <QSet>

using namespace Qt::StringLiterals;

namespace {
// What a remount that did not happen means for the check.
QString remountWords(const std::optional<RemountOutcome>& outcome)
{
    if (!outcome)
        return u"取り外せるﾄﾞﾗｲﾌﾞではないため、ﾏｳﾝﾄし直さずに読みました"_s;
    switch (*outcome) {
    case RemountOutcome::Remounted:
        return u"ﾏｳﾝﾄし直して、ﾃﾞﾊﾞｲｽから読みました"_s;
    case RemountOutcome::NotRemovable:
        return u"取り外せるﾄﾞﾗｲﾌﾞではないため、ﾏｳﾝﾄし直さずに読みました"_s;
    case RemountOutcome::NoWay:
        return u"ﾏｳﾝﾄし直す手段がないため、ﾏｳﾝﾄし直さずに読みました"_s;
    case RemountOutcome::Busy:
        return u"使用中のためﾏｳﾝﾄし直せず、そのまま読みました"_s;
    case RemountOutcome::MountFailed:
        return u"ﾏｳﾝﾄし直せませんでした"_s;
    }
    return {};
}

// A file to prove with the index of its run in the listing, which picks the counts its outcome
// goes to.
struct Listed {
    FileToProve file;
    int run = 0; // of the listing
};
} // namespace

CheckResult CheckMedium(Port& port, const CheckPlan& plan, JobHost& host)
{
    CheckResult result;
    result.mountPoint = plan.mountPoint;
    QString uuid;
    if (plan.drive) {
        uuid = plan.drive->uuid;
        host.ShowStatus(u"ﾒﾃﾞｨｱをﾏｳﾝﾄし直しています..."_s);
        const RemountResult remount = port.RemountMedium(*plan.drive);
        result.remount = remount.outcome;
        // The medium may come back under another folder, so everything after this reads from
        // result.mountPoint and not from the plan's.
        if (remount.outcome == RemountOutcome::Remounted)
            result.mountPoint = remount.drive.mountPoint;
        // With nothing mounted, every listed file would look missing. The other outcomes, such as
        // Busy, go on with the medium as it is.
        if (remount.outcome == RemountOutcome::MountFailed)
            return result;
    }

    const MediumListing listing = ListMedium(result.mountPoint, uuid, plan.recordFolder);
    result.fromCatalogues = listing.fromCatalogues();
    result.runs = int(listing.runs.size());
    result.damagedLines = listing.damagedLines;
    QList<Listed> listed;
    QSet<QByteArray> known; // the names of the files listed
    for (const HeldFile& held : listing.held()) {
        // Counted with the damaged lines, so one such name keeps the exit status from being 0 even
        // when all the other files are whole.
        if (!IsSafeRelative(held.file.relative)) {
            ++result.damagedLines; // a name that would lead off the medium names no file of it
            continue;
        }
        Listed file;
        file.run = held.run;
        file.file.relative = held.file.relative;
        file.file.size = held.file.size;
        file.file.sha256 = held.file.sha256; // no source here: by its hash
        listed.append(file);
        known.insert(held.file.relative);
    }
    if (listed.isEmpty())
        return result;

    std::vector<FileToProve> files;
    files.reserve(size_t(listed.size()));
    quint64 total = 0;
    for (const Listed& l : listed) {
        files.push_back(l.file);
        // Without a hash only the size is compared, so such a file adds nothing to the bytes to be
        // read: one of 10 MB with a hash and one of 500 MB without make a total of 10 MB.
        total += l.file.sha256.isEmpty() ? 0 : l.file.size;
    }
    ProofProgress progress;
    std::vector<ProofOutcome> outcomes;
    // The lambda fills outcomes through a reference, and the loop below needs an entry for each
    // file, so the proof must have ended when this returns.
    WhileReading(port, host, u"ﾒﾃﾞｨｱ検査中:"_s, total, progress,
                 [&] { outcomes = ProveFiles(result.mountPoint, files, progress); });
    result.bytesRead = quint64(progress.bytes.load());

    QList<std::array<qint64, 3>> perRun(listing.runs.size(), {0, 0, 0}); // whole, damaged, missing
    for (qsizetype i = 0; i < listed.size(); ++i) {
        const QByteArray& name = listed[i].file.relative;
        auto& counts = perRun[listed[i].run];
        switch (outcomes[size_t(i)]) {
        case ProofOutcome::Whole:
            ++result.whole;
            ++counts[0];
            if (listed[i].file.sha256.isEmpty())
                ++result.sizeOnly;
            break;
        case ProofOutcome::Missing:
            result.missing.append(name);
            ++counts[2];
            break;
        case ProofOutcome::WrongSize:
        case ProofOutcome::WrongBytes:
        case ProofOutcome::Unreadable:
            result.damaged.append(name);
            ++counts[1];
            break;
        // Counts as neither whole, damaged nor missing. A single file left unread marks the whole
        // check as stopped.
        case ProofOutcome::NotRead:
            result.stopped = true;
            break;
        }
    }
    if (result.fromCatalogues) {
        // The catalogues at the root are the run's too.
        for (const QByteArray& f : FilesOnMedium(result.mountPoint, [&host] { return host.Wanted(); }))
            if (!known.contains(f) && !(IsCatalogueName(f) && !f.contains('/')))
                ++result.unlisted;
    }
    // The counts of a stopped check cover only part of the files, and in a record they would read
    // like a full result.
    if (result.stopped)
        return result;
    const QByteArray when = FormatUtcTime(port.Now().toSecsSinceEpoch());
    for (int r = 0; r < listing.runs.size(); ++r) {
        const ListedRun& run = listing.runs[r];
        if (run.recordFile.isEmpty())
            continue;
        // The fields after the time are whole, damaged and missing, in the order of perRun: a run
        // with 12 whole files and 1 damaged ends in 12, 1, 0.
        const QByteArray line = "# checked\t" + QByteArray::number(run.medium) + '\t' + when + '\t'
            + QByteArray::number(perRun[r][0]) + '\t' + QByteArray::number(perRun[r][1]) + '\t'
            + QByteArray::number(perRun[r][2]);
        if (AppendToRecord(run.recordFile, line))
            result.recordsNoted.append(run.recordFile);
    }
    return result;
}

// The order of the tests matters: after a failed mount runs is still 0, which the second test
// would report as 2.
int CheckExitStatus(const CheckResult& result)
{
    if (result.remount == RemountOutcome::MountFailed)
        return 1; // the medium is gone from its drive: nothing could be read
    // Stopped is part of the test because a check stopped before its first file has the same zero
    // counts as one with nothing to compare, yet must give 1.
    if (result.runs == 0 || (result.whole == 0 && result.damaged.isEmpty() && result.missing.isEmpty() && !result.stopped))
        return 2;
    // A damaged line of a catalogue hides a file that cannot be checked, as `sha256sum --strict` tells.
    return result.damaged.isEmpty() && result.missing.isEmpty() && result.damagedLines == 0 && !result.stopped ? 0 : 1;
}

QString CheckReport(const CheckResult& result)
{
    QStringList lines;
    lines << u"ﾒﾃﾞｨｱ検査: "_s + QString::fromLocal8Bit(result.mountPoint);
    lines << remountWords(result.remount);
    if (result.remount == RemountOutcome::MountFailed)
        return lines.join(u'\n');
    if (result.runs == 0) {
        lines << u"照合するものがありません (目録がなく、PCの記録にもこのﾒﾃﾞｨｱがありません)"_s;
        return lines.join(u'\n');
    }
    lines << (result.fromCatalogues ? u"目録 %1 個と照合しました"_s : u"PCの記録 %1 件と照合しました"_s).arg(result.runs);
    // The counts that follow then cover just the files read before the stop.
    if (result.stopped)
        lines << u"検査は中止されました"_s;
    lines << u"正常: %1 個"_s.arg(result.whole);
    if (result.sizeOnly > 0)
        lines << u"  うち %1 個は記録にﾊｯｼｭがなく、ｻｲｽﾞのみ照合しました"_s.arg(result.sizeOnly);
    lines << u"破損: %1 個"_s.arg(result.damaged.size());
    for (const QByteArray& f : result.damaged)
        lines << u"  "_s + QString::fromLocal8Bit(f);
    lines << u"見つからない: %1 個"_s.arg(result.missing.size());
    for (const QByteArray& f : result.missing)
        lines << u"  "_s + QString::fromLocal8Bit(f);
    // Unlisted files are counted only against catalogues; with the PC's records a 0 here would
    // claim a search that was not made.
    if (result.fromCatalogues)
        lines << u"目録にないﾌｧｲﾙ: %1 個"_s.arg(result.unlisted);
    if (result.damagedLines > 0)
        lines << u"読めない目録の行: %1"_s.arg(result.damagedLines);
    return lines.join(u'\n');
}
