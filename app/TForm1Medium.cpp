// The check of the medium in the chosen drive, and the restore of a run from its media: both
// run as jobs off the window's thread; the window shows their progress and their report.
#include "app/TForm1.h"
#include "dialogs/TFDiskEject.h"
#include "dialogs/TFRecord.h"
#include "engine/MediumCheck.h"
#include "engine/MediumListing.h"
#include "engine/Restore.h"

#include <QFile>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {
constexpr int kMostNamed = 50; // files of each kind the window's report names
}

// What a restore's job hands back: the restore, and what became of the medium it was given.
struct RestoreStepResult {
    std::shared_ptr<Restore> restore;
    std::optional<Restore::Took> took; // none: no medium was there to take
};

void TForm1::MFCheckClick()
{
    const std::optional<RemovableDrive> drive = ResolveChosenDrive();
    if (!drive || drive->mountPoint.isEmpty()) {
        prompts().Message(this, u"検査するﾒﾃﾞｨｱをﾄﾞﾗｲﾌﾞに入れて、ﾄﾞﾗｲﾌﾞを選んでください"_s);
        return;
    }
    SetBusy(true);
    SetStatus(u"ﾒﾃﾞｨｱ検査中..."_s);
    const CheckPlan plan{drive->mountPoint, drive, m_context.recordFolder};
    m_jobs.Start<CheckResult>([&port = port(), plan](JobHost& host) { return CheckMedium(port, plan, host); },
                              [this](const CheckResult& result) { guarded([&] { CheckEnded(result); }); });
}

void TForm1::CheckEnded(const CheckResult& result)
{
    SetBusy(false);
    const int status = CheckExitStatus(result);
    SetStatus(status == 0 ? u"ﾒﾃﾞｨｱ検査: すべて正常"_s
                          : status == 1 ? u"ﾒﾃﾞｨｱ検査: 破損または見つからないﾌｧｲﾙがあります"_s
                                        : u"ﾒﾃﾞｨｱ検査: 照合するものがありません"_s);
    prompts().Message(this, CheckReport(result));
}

void TForm1::MFRestoreClick()
{
    const std::optional<RemovableDrive> drive = ResolveChosenDrive();
    if (!drive || drive->mountPoint.isEmpty()) {
        prompts().Message(this, u"復元するｺﾋﾟｰのﾒﾃﾞｨｱをﾄﾞﾗｲﾌﾞに入れて、ﾄﾞﾗｲﾌﾞを選んでください"_s);
        return;
    }
    const std::optional<QByteArray> destination = RestoreDestination();
    if (!destination)
        return;
    // The run of the medium in the drive (its newest on it): every medium of it from the
    // PC's record where there is one, else what its catalogue tells.
    StartRestore([drive = *drive, destination = *destination, records = m_context.recordFolder,
                  &port = port()](JobHost& host) {
        RestoreStepResult step;
        const MediumListing listing = ListMedium(drive.mountPoint, drive.uuid, records);
        if (listing.runs.isEmpty()) {
            step.restore = std::make_shared<Restore>(RestoreSet(), destination);
            return step;
        }
        const ListedRun& run = listing.runs.last();
        std::optional<RestoreSet> set;
        if (!run.recordFile.isEmpty())
            set = SetOfRecordedRun(run.recordFile);
        step.restore = std::make_shared<Restore>(set ? *set : SetOfMedium(run), destination);
        step.took = step.restore->TakeMedium(port, drive.mountPoint, drive.uuid, host);
        return step;
    });
}

void TForm1::RestoreRecorded(const RecordRestore& chosen)
{
    const std::optional<QByteArray> destination = RestoreDestination();
    if (!destination)
        return;
    // The run as its record tells it; the medium in the drive first, when it is one of it.
    StartRestore([chosen, destination = *destination, drive = ResolveChosenDrive(), &port = port()](JobHost& host) {
        const std::optional<RestoreSet> set = SetOfRecordedRun(chosen.recordFile, chosen.medium, chosen.only);
        RestoreStepResult step{std::make_shared<Restore>(set ? *set : RestoreSet(), destination), std::nullopt};
        if (set && drive && !drive->mountPoint.isEmpty())
            step.took = step.restore->TakeMedium(port, drive->mountPoint, drive->uuid, host);
        if (step.took == Restore::Took::OtherRun)
            step.took.reset(); // nothing to tell: the user has not yet been asked for one
        return step;
    });
}

std::optional<QByteArray> TForm1::RestoreDestination()
{
    FileDialogRequest request;
    request.mode = FileDialogRequest::Folder;
    request.title = u"復元先ﾌｫﾙﾀﾞ指定"_s;
    request.directory = StartFolder({});
    const QStringList chosen = prompts().FileDialog(this, request);
    if (chosen.isEmpty())
        return std::nullopt;
    return QFile::encodeName(chosen.first());
}

void TForm1::StartRestore(std::function<RestoreStepResult(JobHost&)> job)
{
    SetBusy(true);
    SetStatus(u"復元中..."_s);
    m_jobs.Start<RestoreStepResult>(std::move(job), [this](const RestoreStepResult& step) {
        guarded([&] { RestoreStep(step); });
    });
}

void TForm1::RestoreStep(const RestoreStepResult& step)
{
    const std::shared_ptr<Restore>& restore = step.restore;
    const QList<RestoreMedium> needed = restore->Needed();
    const RestoreReport report = restore->Report();
    const bool more = restore->set().allMediaKnown ? !needed.isEmpty() : !report.nothing;
    if (report.nothing || report.stopped || !more) {
        SetBusy(false);
        SetStatus(RestoreExitStatus(report) == 0 ? u"復元: 完了"_s : u"復元: 復元できなかったﾌｧｲﾙがあります"_s);
        prompts().Message(this, RestoreReportText(report, kMostNamed));
        return;
    }
    // The exchange dialog asks for the media still needed, any of them, in any order.
    QString text = u"この回の別のﾒﾃﾞｨｱを挿入してください"_s;
    QString cause = u"すべて済んだら中止を押してください"_s;
    if (restore->set().allMediaKnown) {
        text = u"%1枚目のﾒﾃﾞｨｱを挿入してください"_s.arg(needed.first().number);
        QStringList media;
        for (const RestoreMedium& m : needed)
            media << MediumWords(m);
        cause = u"必要なﾒﾃﾞｨｱ (どの順でも): "_s + media.join(u", "_s);
    }
    if (step.took == Restore::Took::OtherRun)
        cause = u"入っているﾒﾃﾞｨｱはこの回のものではありません。"_s + cause;
    else if (step.took == Restore::Took::AlreadyGiven)
        cause = u"入っているﾒﾃﾞｨｱは復元済みです。"_s + cause;
    const QString abortText = FDiskEject->BAbort->text();
    FDiskEject->BAbort->setText(u"復元中止(&A)"_s);
    int answer = ModalDialog::ResultAbort;
    guarded([&] { answer = FDiskEject->Ask(text, cause); });
    FDiskEject->BAbort->setText(abortText);
    const std::optional<RemovableDrive> drive = ResolveChosenDrive();
    if (answer != int(ExchangeAnswer::OK)) {
        SetBusy(false);
        SetStatus(u"復元: 中止"_s);
        prompts().Message(this, RestoreReportText(report, kMostNamed));
        return;
    }
    StartRestore([restore, drive, &port = port()](JobHost& host) {
        RestoreStepResult next{restore, std::nullopt};
        if (drive && !drive->mountPoint.isEmpty())
            next.took = restore->TakeMedium(port, drive->mountPoint, drive->uuid, host);
        return next;
    });
}
