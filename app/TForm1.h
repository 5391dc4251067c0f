#pragma once
#include "dialogs/Prompts.h"
#include "engine/BeepPlayer.h"
#include "engine/FolderWalk.h"
#include "engine/JobRun.h"
#include "engine/RunHost.h"
#include "engine/RunPlan.h"
#include "engine/RunResult.h"
#include "engine/JobThread.h"
#include "engine/SizeCalculation.h"
#include "support/FileDir.h"
#include "support/ProgramFiles.h"
#include "support/Settings.h"
#include "winglue/Port.h"

#include <QByteArrayList>
#include <QListWidgetItem>
#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class CopyRun;
struct CheckResult;
struct RecordRestore;
struct RestoreStepResult;
class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QStatusBar;
class Prompts;
class TFAbout;
class TFDiskEject;
class TFExt;
class TFileDrop;
class TFProgramSetting;
class TFRecord;
class TFSound;

// The per-folder record of the size calculation.
class TFolderItem {
public:
    qint32 FileCount = 0;
    qint64 TotalBytes = 0;
    bool Unreadable = false; // the folder could not be read (to its end)
};

// A row of the folder list: the folder's path relative to the source folder, as the file
// system's bytes ("/" for the source folder itself, "/a/b/" below it), and its record.
class FolderRow : public QListWidgetItem {
public:
    explicit FolderRow(const QByteArray& path);
    const QByteArray& path() const { return m_path; }
    // Its text is its path decoded (DisplayPath), made when asked for: a list of a hundred
    // thousand rows keeps only their bytes.
    QVariant data(int role) const override;
    std::unique_ptr<TFolderItem> item;

private:
    QByteArray m_path;
};

// What the main window is given: the port, the seam for dialogs, and its files.
struct FormContext {
    Port& port;
    Prompts& prompts;
    SettingsFiles settingsFiles; // the .INI files
    QString programFile;  // the program file, beside which the help text lies
    qint32 mediaWaitMs = 15000; // how long a run waits after OK for a medium to be mounted
    QString recordFolder = MediaRecordFolder(); // where the runs leave their records of the media
};

// The main window and all state that the commands share. It creates its dialogs after
// itself. A copy run or a differential copy goes on a thread of its own; the window is its
// host, and shows and answers it on its own thread. The folder walk, the size calculation and
// a beep script go on threads of their own too: the window only shows what they find.
class TForm1 : public QMainWindow, private RunHost {
    Q_OBJECT
public:
    explicit TForm1(const FormContext& context, QWidget* parent = nullptr);
    ~TForm1() override;

    enum class BusyKind { Copy, Size, Walk };

    // Whether a command holds the busy switch (of Kind).
    bool IsBusy() const { return m_copying || m_sizing || m_walking; }
    bool IsBusy(BusyKind kind) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // Refused, and the user told why, while a command holds the busy switch.
    void closeEvent(QCloseEvent* event) override;

private:

    // --- Start-up, window state, busy switch ---
    void FormCreate();
    void FormResize();
    // The busy switch: only this sets or clears the busy state.
    void SetBusy(bool busy, BusyKind kind = BusyKind::Copy);
    void MFExitClick();
    void MEAbortClick();
    // The status line.
    void SetStatus(const QString& text);
    QString Status() const;
    // Rows of the folder list.
    int RowCount() const;
    FolderRow* Row(int index) const;

    // --- Copy run and differential copy ---
    void MExecuteCopyClick();
    void MRDiffCopyClick();

    // --- Sizes ---
    void MEFileSizeClick();
    void MEFileSizeStopClick();
    void ShowSummary();

    // --- Sound ---
    // The delay, then the notification sound; Then runs after it. The window takes input
    // meanwhile. No sound when Wanted, asked after the delay, says false.
    void NotifyDone(std::function<void()> then = {}, std::function<bool()> wanted = {});
    // Plays Text, a wave file (at once, asynchronously) or a beep script (on the sound's
    // thread, after the scripts before it); Played runs once it has played, with the error
    // text of a script's number that could not be read (empty when none).
    void PlaySoundSpec(const QString& text, std::function<void(const QString& error)> played = {});

    // --- Folder list commands ---
    void MECheckAllClick();
    void MEClearAllClick();
    void PMCheckAllSubFolderClick();
    void PMClearAllSubFolderClick();
    void MEFolserListDeleteClick();
    void CLBFolderListClickCheck();

    // --- Source folder ---
    void MFFromFolderClick();

    // --- The record of the media ---
    void MFRecordClick();

    // --- The check of a medium and the restore (TForm1Medium.cpp) ---
    void MFCheckClick();
    void MFRestoreClick();
    void CheckEnded(const CheckResult& result);
    // The restore the record window chose; its media are asked for.
    void RestoreRecorded(const RecordRestore& chosen);
    // The folder the user picks to restore into; none when cancelled.
    std::optional<QByteArray> RestoreDestination();
    // Runs a step of a restore off the window's thread; its end comes to RestoreStep.
    void StartRestore(std::function<RestoreStepResult(JobHost&)> job);
    // A medium was taken (or none yet): the exchange dialog asks for the next one the run
    // needs, or the report ends the restore.
    void RestoreStep(const RestoreStepResult& step);
    void FileDropFileDrop(QObject* sender, int num, const QByteArrayList& files, int x, int y);

    // --- Destination drive, Run menu, eject ---
    void CBCopyToChange();
    void MRunClick();
    void MEEjectClick();
    // Ejects the medium of the chosen drive for the exchange dialog; why it failed, or
    // empty when it is ejected.
    QString EjectTarget();
    // The chosen drive as the combo box row holds it, or none.
    std::optional<RemovableDrive> ChosenDrive() const;
    // The mount table changed, or the drop-down opens: reads the drives again, or once the
    // busy state ends.
    void MountTableChange();

    // --- Settings, masks, help ---
    void MSProgramClick();
    void MSExtClick();
    void MSSoundClick();
    void MHTextClick();
    void MHAboutClick();
    // The mask list becomes Masks, unless it holds them already.
    void SetMaskList(const QStringList& masks);

    Port& port() { return m_context.port; }
    Prompts& prompts() { return m_context.prompts; }
    const QString& programFile() const { return m_context.programFile; }
    // Runs a handler; an error it raises goes to the general error report.
    template <class F> void guarded(F&& handler) { Guarded(prompts(), this, std::forward<F>(handler)); }

    // --- Building the window (TForm1.cpp, TForm1Accessible.cpp) ---
    void buildControls();
    void buildMenus();
    void createDialogs();
    // Names and descriptions of the controls for assistive technology.
    void describeControls();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                     void (TForm1::*handler)());
    // Moves and sizes the window within the available area of its screen.
    void PlaceOnScreen(qint32 left, qint32 top, qint32 width, qint32 height);
    // The status line of a walk or a calculation, painted at once (a few dozen times a
    // second at most).
    void ShowJobStatus(const QString& text);
    // Scrolls so that row Index stands about a third down the visible rows.
    void ScrollToFolderIndex(int index);
    void clearRows();

    // --- Source folder (TForm1Folders.cpp) ---
    // Loads the folder's mask file, shows the folder and rebuilds the list from it.
    void UseSourceFolder(const QByteArray& folder);
    // Walks Root on the jobs' thread; the rows then come in slices (FillRows).
    void RebuildFolderList(const QByteArray& root);
    // The walk has ended: the rows replace those of the list.
    void ShowWalk(const WalkResult& walk);
    // Adds the next slice of the walk's rows, short enough for the window to stay responsive,
    // and ends the rebuild after the last.
    void FillRows();
    void LoadMaskFile(const QByteArray& path);

    // --- Sizes (TForm1Sizes.cpp) ---
    // The calculation has ended: the rows get their records, then the summary or the stop.
    void SizesMeasured(const SizeResult& result);

    // --- Folder list commands (TForm1FolderList.cpp) ---
    // The selected row's folder and every folder below it.
    void SetSubtreeChecked(bool checked);

    // --- Settings (TForm1Settings.cpp, TForm1Sound.cpp) ---
    // What the program settings dialog shows: the settings with the window's bounds now.
    ProgramSettings ProgramNow() const;
    // What its OK and start-up put into the window.
    void UseProgramSettings(const ProgramSettings& settings);
    // The general error report of a settings file that OK could not write.
    void ReportSettingsNotWritten();
    // The mask list is replaced: the sizes were summed with the old masks.
    void ReplaceMasks(const QStringList& masks);

    // --- Drives (TForm1Drives.cpp, TForm1Target.cpp, TForm1Eject.cpp) ---
    // Fills CBCopyTo from the port; the chosen drive stays chosen while it has a medium.
    void ListDrives();
    // The chosen row shows Drive.
    void ShowChosenDrive(const RemovableDrive& drive);
    // The medium now in the chosen drive, wherever it is mounted.
    std::optional<RemovableDrive> ResolveChosenDrive();
    // Ejects the medium that is in the chosen drive now.
    bool EjectChosenMedium();

    // --- A copy run or a differential copy on its thread (TForm1CopyRun.cpp, TForm1Run.cpp) ---
    // The history file dialog, starting in the history folder.
    FileDialogRequest LogOpenDialog(FileDialogRequest::Mode mode) const;
    // Starts the run of the checked rows with Rules, begun at StartTick, with its history
    // file or the picked ones; its end comes to RunEnded.
    void StartRun(const SpanRules& rules, quint32 startTick, const QString& historyFile,
                  const QStringList& pickedHistories = {});
    RunPlan PlanOfRun(const SpanRules& rules, quint32 startTick, const QString& historyFile,
                      const QStringList& pickedHistories) const;
    // The run has ended: the notification and the sound, then the report and the end of the
    // busy state.
    void RunEnded(const RunResult& result, bool differential);
    // The end of a run: the desktop notification (aborted, with files missing, or done),
    // then NotifyDone, which no abort has.
    void NotifyRunEnd(const RunResult& result, bool differential, std::function<void()> then);
    // Tells what was skipped, restores the caption, leaves Status on the status line and
    // leaves the busy state.
    void EndRun(const RunResult& result, const QString& status = QString());
    // What the run shows and asks, called on the run's thread: the abort and the waits are
    // answered there by m_run; the rest goes to the window's thread, the status line, the bar
    // and the rows' states at most a few dozen times a second, everything else in order.
    bool Wanted() override;
    void WaitForMedium(int ms) override;
    void ShowStatus(const QString& text) override;
    void ShowProgress(const ProgressView& progress) override;
    void ShowCaption(const QString& caption) override;
    void RowChanged(int row, RowState state) override;
    void MediumChanged(const RemovableDrive& drive) override;
    void AskForNextMedium(const ExchangeRequest& request,
                          std::function<void(ExchangeAnswer)> answered) override;
    void ShowMessage(const QString& text, std::function<void()> seen) override;

    // --- State shared by the commands ---
    QStringList FMaskList;
    qint64 FFreeSpace = 0;
    bool FSizeStop = false;
    bool FSized = false;
    ProgramSettings m_program; // FLogFolder, the folder sort, verify; the bounds as last applied
    SoundSettings m_sound;     // FWaveFile, FBeepText, FPlayBeep, FDelaySecond
    QString m_lastFromFolder;  // where the folder chooser starts: the source folder chosen last
    QByteArray FFromFolder;    // the bytes of LFromFolder's text

    // --- Controls ---
    QWidget* Panel = nullptr;
    QLabel* Label2 = nullptr;
    QComboBox* CBCopyTo = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* LFromFolder = nullptr;
    QListWidget* CLBFolderList = nullptr;
    QStatusBar* StatusBar = nullptr;
    QLabel* StatusText = nullptr;
    QProgressBar* CopyProgress = nullptr;
    TFileDrop* FileDrop = nullptr;

    QMenu *MFile, *MEdit, *MExecute, *MSetting, *MHelp;
    QAction *MFFromFolder, *MFRecord, *MFCheck, *MFRestore, *N1, *MFExit;
    QAction *MEFolserListDelete, *N4, *MECheckAll, *MEClearAll, *MECheckAllSubFolder,
        *MEClearAllSubFolder;
    QAction *MRCopy, *MRDiffCopy, *MEAbort, *N2, *MEFileSize, *MEFileSizeStop, *MEEject;
    QAction *MSProgram, *MSExt, *MSSound;
    QAction *MHText, *N3, *MHAbout;

    // --- The dialogs, created once after the window, in this order ---
    TFAbout* FAbout = nullptr;
    TFExt* FExt = nullptr;
    TFDiskEject* FDiskEject = nullptr;
    TFSound* FSound = nullptr;
    TFProgramSetting* FProgramSetting = nullptr;
    TFRecord* FRecord = nullptr;

    FormContext m_context;
    SettingsStore m_settings; // read at start, written by the settings dialogs' OK
    bool m_drivesStale = false; // the mount table changed while busy
    bool m_placed = false;      // placed again once shown, when its frame is known
    bool m_copying = false;     // a copy run or differential copy holds the busy switch
    bool m_sizing = false;      // a size calculation holds it
    bool m_walking = false;     // a folder walk, or the rows it found coming into the list
    WalkResult m_walk;          // the rows of the last walk, shown up to m_rowsFilled
    qsizetype m_rowsFilled = 0;
    bool m_rowsSorted = false;  // the list's sorting switch, off while the rows come
    BeepPlayer m_beeps{port()};
    JobRun m_jobs{[this](const QString& text) { ShowJobStatus(text); }}; // the walk, the calculation
    std::shared_ptr<const CopyRun> m_copyRun; // the last copy run: the list keeps its row in view
    JobThread m_run;            // last: a run under way ends before the window goes
};

