// The notification sound.
#include "app/TForm1.h"
#include "dialogs/TFSound.h"
#include "support/RunSummary.h"
#include "support/BeepScript.h"
#include "winglue/Logging.h"

// Tells the user that a run has ended or needs a medium, by a sound after the set delay;
// NotifyRunEnd puts a desktop notice before it. NotifyDone waits on a timer, then PlaySoundSpec
// takes the text as a wave file or as a beep script. What comes next travels along as a callback,
// since these methods can return before the sound.
void TForm1::NotifyDone(std::function<void()> then, std::function<bool()> wanted)
{
    // The delay, on a timer: the window keeps its state and takes input meanwhile.
    const qint64 delay = qint64(SettingKeys::DelaySecond.clamp(m_sound.FDelaySecond)) * 1000;
    port().After(delay, this, [this, then = std::move(then), wanted = std::move(wanted)] {
        if (wanted && !wanted()) {
            // Called even when the sound is no longer wanted, because the caller goes on from
            // here: AskForNextMedium gives its answer in it.
            if (then)
                then();
            return;
        }
        // The sound. A script with a bad number stops there; the caller goes on regardless.
        PlaySoundSpec(m_sound.FPlayBeep ? m_sound.FBeepText : m_sound.FWaveFile,
                      [then](const QString& error) {
                          if (!error.isEmpty())
                              qCWarning(lcBrindlemar).noquote() << "notification sound stopped:" << error;
                          if (then)
                              then();
                      });
    });
}

void TForm1::NotifyRunEnd(const RunResult& result, bool differential, std::function<void()> then)
{
    const qint64 missing = NotCopiedCount(result.skipped);
    port().Notify(EndNoticeSummary(differential, result.aborted, missing),
                  EndNoticeBody(result.tally, result.elapsedMs, missing));
    if (!result.aborted)
        NotifyDone(std::move(then));
    else if (then) // no sound after an abort
        then();
}

void TForm1::PlaySoundSpec(const QString& text, std::function<void(const QString& error)> played)
{
    if (IsWaveFile(text)) {
        port().PlaySound(text);
        if (played)
            played(QString());
        return;
    }
    const BeepScript script = ParseBeepScript(text);
    // The error of an incomplete script is handed on only when the beeps before the bad number
    // have played.
    m_beeps.Play(script, [played = std::move(played), error = script.complete() ? QString() : script.errorText()] {
        if (played)
            played(error);
    });
}

void TForm1::MSSoundClick()
{
    FSound->setSettings(m_sound);
    if (FSound->ShowModal() != ModalDialog::ResultOK)
        return;
    // The new settings hold for this session even if writing them fails.
    m_sound = FSound->settings();
    if (!m_settings.Write(m_sound))
        ReportSettingsNotWritten();
}
