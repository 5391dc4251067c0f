#pragma once
#include "dialogs/Prompts.h"
#include "support/FileDir.h"
#include "support/RowHistory.h"
#include "support/ProgramFiles.h"
#include "support/RepaintThrottle.h"
#include "support/RunSummary.h"
#include "support/Settings.h"
#include "winglue/Port.h"

#include <QByteArrayList>
#include <QListWidgetItem>
#include <QMainWindow>
#include <QStringList>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QStatusBar;
class Prompts;
class TFileDrop;
struct CopySession;
struct SpanRules;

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
};

// The main window and all state that the commands share.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    explicit TForm1(const FormContext& context, QWidget* parent = nullptr);
    ~TForm1() override;

    enum class BusyKind { Copy, Size };

    // --- State shared by the commands and the dialogs ---
    QStringList FMaskList;
    qint64 FFreeSpace = 0;
    bool FRunning = false;
    qint32 FFolderIndex = 0;
    bool FSizeStop = false;
    bool FSized = false;
    qint32 FMediaNo = 0;
    quint32 FStartTick = 0;
    QString FLogFile;
    QString FLogFolder;
    QString FWaveFile;
    QString FBeepText;
    bool FPlayBeep = false;
    qint32 FDelaySecond = 0;
    QByteArray FFromFolder; // the bytes of LFromFolder's text
    qint32 FMediaWaitMs = 15000; // how long a run waits after OK for a medium to be mounted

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
    QAction *MFFromFolder, *N1, *MFExit;
    QAction *MEFolserListDelete, *N4, *MECheckAll, *MEClearAll, *MECheckAllSubFolder,
        *MEClearAllSubFolder;
    QAction *MRCopy, *MRDiffCopy, *MEAbort, *N2, *MEFileSize, *MEFileSizeStop, *MEEject;
    QAction *MSProgram, *MSExt, *MSSound;
    QAction *MHText, *N3, *MHAbout;

    Port& port() { return m_context.port; }
    Prompts& prompts() { return m_context.prompts; }
    const QString& programFile() const { return m_context.programFile; }

    // --- Start-up, window state, busy switch ---
    void FormCreate();
    void FormResize();
    // The busy switch: only this sets or clears the busy state.
    void SetBusy(bool busy, BusyKind kind = BusyKind::Copy);
    // Whether a command holds the busy switch (of Kind).
    bool IsBusy() const { return m_copying || m_sizing; }
    bool IsBusy(BusyKind kind) const { return kind == BusyKind::Copy ? m_copying : m_sizing; }
    void MFExitClick();
    void MEAbortClick();
    // Lets the message loop run (throttled, so long scans and copies stay fast).
    void PumpMessages();
    // Repaints the status line at once (throttled).
    void UpdateNow();
    // The status line.
    void SetStatus(const QString& text);
    QString Status() const;
    // Rows of the folder list.
    int RowCount() const;
    FolderRow* Row(int index) const;
    // Scrolls so that row FFolderIndex stands about a third down the visible rows.
    void ScrollToFolderIndex();

    // --- Copy run, copier, history ---
    void MExecuteCopyClick();
    void CopyFiles(const QByteArrayList& files);
    void WriteHistory(const QList<CopiedFile>& files);
    // The destination on the medium of a source path below the source folder.
    MediumPath DestinationOf(const QByteArray& source, const RemovableDrive& target) const;
    // The history file dialog, starting in the history folder.
    FileDialogRequest LogOpenDialog(FileDialogRequest::Mode mode) const;

    // --- Differential copy ---
    void MRDiffCopyClick();
    void CopyNewFiles(const QByteArrayList& files);

    // --- Sizes ---
    void MEFileSizeClick();
    void MEFileSizeStopClick();
    void ShowSummary();

    // --- Sound ---
    void NotifyDone();
    // The end of a run that was not aborted: the desktop notification, then NotifyDone.
    void NotifyRunEnd(bool differential);
    void PlaySoundSpec(const QString& text);

    // --- Folder list commands ---
    void MECheckAllClick();
    void MEClearAllClick();
    void PMCheckAllSubFolderClick();
    void PMClearAllSubFolderClick();
    void MEFolserListDeleteClick();
    void CLBFolderListClickCheck();

    // --- Source folder ---
    void MFFromFolderClick();
    // Loads the folder's mask file, shows the folder and rebuilds the list from it.
    void UseSourceFolder(const QByteArray& folder);
    void RebuildFolderList(const QByteArray& root);
    // The per-entry procedure of the folder walk: the status line follows it (throttled).
    void ShowFolderSearch(const QByteArray& folder);
    void MakeRelative(QByteArrayList& list) const;
    void LoadMaskFile(const QByteArray& path);
    void FileDropFileDrop(QObject* sender, int num, const QByteArrayList& files, int x, int y);

    // --- Destination drive, Run menu, eject ---
    void CBCopyToChange();
    void MRunClick();
    void MEEjectClick();
    void EjectTarget();
    // The chosen drive as the combo box row holds it, or none.
    std::optional<RemovableDrive> ChosenDrive() const;
    // After a media exchange: the medium now in the chosen drive, wherever it is mounted.
    std::optional<RemovableDrive> ResolveChosenDrive();
    // The mount table changed, or the drop-down opens: reads the drives again, or once the
    // busy state ends.
    void MountTableChange();
    // Notes the drives and their media as the exchange dialog is shown.
    void NoteDrivesAtExchange();
    // After OK in the exchange dialog: the medium mounted in the chosen drive, waiting for
    // one while the slot is empty; else the one medium put into another drive meanwhile,
    // which the chosen row then follows. None when no medium came.
    std::optional<RemovableDrive> AwaitChosenMedium();

    // --- Settings, masks, help ---
    void MSProgramClick();
    void MSExtClick();
    void MSSoundClick();
    void MHTextClick();
    void MHAboutClick();
    // The mask list becomes the lines of Text, unless Text is the text of its rows.
    void SetMaskText(const QString& text);
    // The mask list becomes Masks, unless it holds them already.
    void SetMaskList(const QStringList& masks);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    // Names and descriptions of the controls for assistive technology.
    void describeControls();
    QAction* addItem(QMenu* menu, const char* name, const QString& caption,
                     void (TForm1::*handler)());
    // Runs a handler; an error it raises goes to the general error report.
    template <class F> void guarded(F&& handler) { Guarded(prompts(), this, std::forward<F>(handler)); }
    void clearRows();
    // Moves and sizes the window within the available area of its screen.
    void PlaceOnScreen(qint32 left, qint32 top, qint32 width, qint32 height);
    // What the settings dialogs show, and what their OK puts into the window's state.
    SoundSettings SoundNow() const;
    void UseSound(const SoundSettings& sound);
    ProgramSettings ProgramNow() const;
    void UseProgramSettings(const ProgramSettings& settings);
    // The general error report of a settings file that OK could not write.
    void ReportSettingsNotWritten();
    // The mask list is replaced: the sizes were summed with the old masks.
    void ReplaceMasks(const QStringList& masks);
    // Fills CBCopyTo from the port; the chosen drive stays chosen while it has a medium.
    void ListDrives();
    // The chosen row shows Drive.
    void ShowChosenDrive(const RemovableDrive& drive);
    // The medium mounted in the chosen drive's slot; a file system there that no one has
    // mounted is mounted first, unless its device is in Tried (it is added).
    std::optional<RemovableDrive> MountedChosenMedium(QByteArrayList& tried);
    // Restores the caption and status line and leaves the busy state after a run.
    void EndRun();
    // --- Copying onto media, shared by the copy run and the differential copy ---
    // Starts a run's copying on the medium now in the chosen drive.
    void BeginRun(const SpanRules& rules);
    // The progress bar spans the run's bytes from now on.
    void StartProgress(qint64 totalBytes);
    // The bar shows the run's progress: a few times a second, or Now.
    void ShowProgress(bool now);
    // The bytes of the files of the checked rows, as the copy run takes them.
    qint64 CheckedRowBytes();
    // Commits what is still pending, copies again what a failed commit lost, and reports
    // what was skipped.
    void FinishCopies();
    // One entry of a copier's list: status line, copy across media, bookkeeping, message loop.
    CopyOutcome CopyEntry(const QByteArray& source, int index, int count, int row);
    // Copies Source, asking for the next medium while the medium cannot take it, until it
    // is copied, skipped, or the user aborts. The outcome of the last attempt.
    CopyOutcome CopySpanning(const QByteArray& source, int row);
    // One attempt of Source onto Target: Copied (pending in the batch), a skip cause, or an
    // outcome that asks for the next medium.
    CopyOutcome CopyOnto(const QByteArray& source, bool failIfExists,
                         const std::optional<RemovableDrive>& target, int row);
    // The files that a failed commit lost, copied again.
    void CopyTakenBack(int index, int count);
    // Makes every batch durable (off the user-interface thread); then the files count as
    // copied and the history lines of finished rows are written. False when one failed.
    [[nodiscard]] bool CommitBatch();
    // Starts committing the filling batch while the copying goes on.
    void CommitInBackground();
    // Takes the outcome of the batch in flight, if any, waiting for it: its files count as
    // copied or are taken back. False when it failed.
    [[nodiscard]] bool TakeCommitted();
    // A medium was put in: whether it held nothing.
    void MediumPutIn(const std::optional<RemovableDrive>& target);
    // The folder of a row (its relative path) on the medium of Target, with its parents.
    void MakeRowFolder(const RemovableDrive& target, const QByteArray& row);
    // Shows the media exchange dialog with Text; its result.
    int AskForNextMedium(const QString& text);
    // Adds the files of the row's folder for every mask, each once, as the copy commands
    // take them; a folder that cannot be read is named in the report.
    void FindRowFiles(const FolderRow& row, FileList& files);

    FormContext m_context;
    SettingsStore m_settings; // read at start, written by the settings dialogs' OK
    std::unique_ptr<CopySession> m_session; // while a copy run or differential copy goes
    RunTally m_tally;                       // what the run copied so far
    QList<RemovableDrive> m_drivesAtExchange; // as the exchange dialog was shown
    bool m_drivesStale = false;               // the mount table changed while busy
    bool m_placed = false; // placed again once shown, when its frame is known
    bool m_copying = false; // a copy run or differential copy holds the busy switch
    bool m_sizing = false;  // a size calculation holds it
    RepaintThrottle m_throttle;
};

// The main window, the program's single instance.
extern TForm1* Form1;

// The status line's text during the folder walk: the folder without its final "/" (a mount
// point keeps it), then "  検索中".
QString FolderSearchText(const QByteArray& folder);
