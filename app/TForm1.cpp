// The main window: its controls and menu, start-up, the busy switch, Exit and Abort.
#include "app/TForm1.h"
#include "dialogs/Prompts.h"
#include "dialogs/TFAbout.h"
#include "dialogs/TFDiskEject.h"
#include "dialogs/TFExt.h"
#include "dialogs/TFProgramSetting.h"
#include "dialogs/TFRecord.h"
#include "dialogs/TFSound.h"
#include "engine/CopyRun.h"
#include "support/CommaText.h"
#include "support/misc.h"
#include "support/WindowBounds.h"
#include "app/CheckListDelegate.h"
#include "app/DriveComboBox.h"
#include "app/NewCtrls.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QWindow>
#include <QStatusBar>
#include <QVBoxLayout>

FolderRow::FolderRow(const QByteArray& path) : m_path(path)
{
    setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // A list item shows a check box only once it holds a check state; the flag above merely lets
    // the user change it.
    setCheckState(Qt::Unchecked);
}

QVariant FolderRow::data(int role) const
{
    // The text is decoded from the path on request and not stored in the item; other roles, such
    // as the check state, come from the base class.
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return DisplayPath(m_path);
    return QListWidgetItem::data(role);
}

TForm1::TForm1(const FormContext& context, QWidget* parent)
    : QMainWindow(parent), m_context(context), m_settings(context.settingsFiles)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Brindlemar to Removable Media"));
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(12);
    setFont(font);
    resize(560, 338);
    // The order matters: FormCreate fills the drop-down and the status line, so the controls must
    // exist by then. The dialogs come last, so their pointers are still null while FormCreate
    // runs, and nothing it calls may use them.
    buildControls();
    buildMenus();
    describeControls();
    FormCreate();
    createDialogs();
}

TForm1::~TForm1()
{
    // The callback set in FormCreate captures this window, while the port is only referenced and
    // can outlive it. An empty callback takes its place, so that a later mount change does not
    // reach a destroyed window.
    port().WatchMounts({});
}

void TForm1::createDialogs()
{
    FAbout = new TFAbout(this, prompts());
    FExt = new TFExt(this, prompts());
    FDiskEject = new TFDiskEject(this, prompts());
    FSound = new TFSound(this, prompts());
    FProgramSetting = new TFProgramSetting(this, prompts());
    FRecord = new TFRecord(this, prompts());
    // The dialogs' requests, answered under the general error report over the dialog, as
    // one of its own buttons would be.
    connect(FDiskEject, &TFDiskEject::ejectRequested, this, [this] {
        Guarded(prompts(), FDiskEject, [this] {
            // EjectTarget returns an empty text on success, so the dialog hears only of failures.
            if (const QString failure = EjectTarget(); !failure.isEmpty())
                FDiskEject->EjectFailed(failure);
        });
    });
    connect(FSound, &TFSound::soundTestRequested, this, [this](const QString& sound) {
        Guarded(prompts(), FSound, [&] {
            // The inner callback captures only this, not the locals around it, because it can run
            // after this handler has returned and its references are gone.
            PlaySoundSpec(sound, [this](const QString& error) {
                if (!error.isEmpty())
                    prompts().Error(FSound, error); // once the tones before it have played
            });
        });
    });
}

void TForm1::buildControls()
{
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel = new QWidget(central);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->setFixedHeight(33);
    auto* row = new QHBoxLayout(Panel);
    row->setContentsMargins(6, 0, 6, 0);
    Label2 = new QLabel(QStringLiteral("ｺﾋﾟｰ先 :"), Panel);
    Label2->setObjectName(QStringLiteral("Label2"));
    auto* driveBox = new DriveComboBox(Panel);
    CBCopyTo = driveBox;
    CBCopyTo->setObjectName(QStringLiteral("CBCopyTo"));
    CBCopyTo->setEditable(false);
    CBCopyTo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    CBCopyTo->setMinimumWidth(49);
    // The buddy also gives the drop-down its label relation for assistive technology.
    Label2->setBuddy(CBCopyTo);
    Label1 = new QLabel(QStringLiteral("ｺﾋﾟｰ元 :"), Panel);
    Label1->setObjectName(QStringLiteral("Label1"));
    LFromFolder = new QLabel(Panel);
    LFromFolder->setObjectName(QStringLiteral("LFromFolder"));
    // Plain text shows a folder name literally; with the label's automatic format, a folder called
    // "<b>x</b>" would appear as a bold x.
    LFromFolder->setTextFormat(Qt::PlainText);
    row->addWidget(Label2);
    row->addWidget(CBCopyTo);
    row->addSpacing(12);
    row->addWidget(Label1);
    row->addWidget(LFromFolder, 1);
    column->addWidget(Panel);

    CLBFolderList = new QListWidget(central);
    CLBFolderList->setObjectName(QStringLiteral("CLBFolderList"));
    // With uniform sizes the view measures one row and uses it for the rest, which keeps long
    // lists quick. ScrollToFolderIndex relies on it too: it takes the height of row 0 for all
    // rows.
    CLBFolderList->setUniformItemSizes(true);
    CLBFolderList->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    CLBFolderList->setItemDelegate(new CheckListDelegate(CLBFolderList));
    column->addWidget(CLBFolderList, 1);
    setCentralWidget(central);

    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setSizeGripEnabled(false);
    StatusText = new QLabel(StatusBar);
    StatusText->setObjectName(QStringLiteral("StatusText"));
    StatusText->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(StatusText, 1);
    CopyProgress = new QProgressBar(StatusBar);
    CopyProgress->setObjectName(QStringLiteral("CopyProgress"));
    CopyProgress->setMinimumWidth(300);
    CopyProgress->setTextVisible(true);
    CopyProgress->hide();
    StatusBar->addPermanentWidget(CopyProgress);
    setStatusBar(StatusBar);

    // The activated signal comes only from a choice by the user, so filling the box or calling
    // setCurrentIndex from the program does not run CBCopyToChange. The handlers here go through
    // guarded, since an exception must not escape from a slot into Qt's event loop.
    connect(CBCopyTo, &QComboBox::activated, this, [this] { guarded([this] { CBCopyToChange(); }); });
    connect(driveBox, &DriveComboBox::aboutToOpen, this, [this] { guarded([this] { MountTableChange(); }); });
    // The cast relies on the delegate installed above; if the list gets another delegate class,
    // this connection must change with it.
    connect(static_cast<CheckListDelegate*>(CLBFolderList->itemDelegate()),
            &CheckListDelegate::clickCheck, this,
            [this] { guarded([this] { CLBFolderListClickCheck(); }); });

    FileDrop = new TFileDrop(this);
    FileDrop->setObjectName(QStringLiteral("FileDrop"));
    connect(FileDrop, &TFileDrop::OnFileDrop, this,
            [this](QObject* sender, int num, const QByteArrayList& files, int x, int y) {
                guarded([&] { FileDropFileDrop(sender, num, files, x, y); });
            });
    // No control means that the form owning FileDrop, this window, is the drop target. The signal
    // is connected first, so no drop can go unheard.
    FileDrop->setControl(nullptr);
}

QAction* TForm1::addItem(QMenu* menu, const char* name, const QString& caption,
                         void (TForm1::*handler)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(name));
    // The handler is captured by value because the connection outlives this call. A null handler
    // gives an item that does nothing when chosen.
    if (handler)
        connect(action, &QAction::triggered, this, [this, handler] { guarded([&] { (this->*handler)(); }); });
    return action;
}

void TForm1::buildMenus()
{
    auto menu = [this](const char* name, const QString& caption) {
        QMenu* m = menuBar()->addMenu(caption);
        m->setObjectName(QLatin1String(name));
        return m;
    };
    auto separator = [](QMenu* m, const char* name) {
        QAction* s = m->addSeparator();
        s->setObjectName(QLatin1String(name));
        return s;
    };

    MFile = menu("MFile", QStringLiteral("ﾌｧｲﾙ(&F)"));
    MFFromFolder = addItem(MFile, "MFFromFolder", QStringLiteral("ｺﾋﾟｰ元ﾌｫﾙﾀﾞ指定(&F)..."), &TForm1::MFFromFolderClick);
    MFRecord = addItem(MFile, "MFRecord", QStringLiteral("ｺﾋﾟｰ記録(&R)..."), &TForm1::MFRecordClick);
    MFCheck = addItem(MFile, "MFCheck", QStringLiteral("ﾒﾃﾞｨｱ検査(&K)..."), &TForm1::MFCheckClick);
    MFRestore = addItem(MFile, "MFRestore", QStringLiteral("復元(&E)..."), &TForm1::MFRestoreClick);
    N1 = separator(MFile, "N1");
    MFExit = addItem(MFile, "MFExit", QStringLiteral("終了(&X)"), &TForm1::MFExitClick);

    MEdit = menu("MEdit", QStringLiteral("編集(&E)"));
    MEFolserListDelete = addItem(MEdit, "MEFolserListDelete", QStringLiteral("全ﾌｫﾙﾀﾞ削除"), &TForm1::MEFolserListDeleteClick);
    N4 = separator(MEdit, "N4");
    MECheckAll = addItem(MEdit, "MECheckAll", QStringLiteral("全てﾁｪｯｸ(&A)"), &TForm1::MECheckAllClick);
    MEClearAll = addItem(MEdit, "MEClearAll", QStringLiteral("全てｸﾘｱ(&C)"), &TForm1::MEClearAllClick);
    MECheckAllSubFolder = addItem(MEdit, "MECheckAllSubFolder", QStringLiteral("選択ﾌｫﾙﾀﾞ以下をﾁｪｯｸ"), &TForm1::PMCheckAllSubFolderClick);
    MEClearAllSubFolder = addItem(MEdit, "MEClearAllSubFolder", QStringLiteral("選択ﾌｫﾙﾀﾞ以下をｸﾘｱ"), &TForm1::PMClearAllSubFolderClick);

    MExecute = menu("MExecute", QStringLiteral("実行(&R)"));
    MRCopy = addItem(MExecute, "MRCopy", QStringLiteral("ｺﾋﾟｰ(&C)"), &TForm1::MExecuteCopyClick);
    MRDiffCopy = addItem(MExecute, "MRDiffCopy", QStringLiteral("差分ｺﾋﾟｰ(&D)..."), &TForm1::MRDiffCopyClick);
    MEAbort = addItem(MExecute, "MEAbort", QStringLiteral("中止(&A)"), &TForm1::MEAbortClick);
    // Matches the idle state: SetBusy enables Abort when a copy begins and disables it again at
    // the end.
    MEAbort->setEnabled(false);
    N2 = separator(MExecute, "N2");
    MEFileSize = addItem(MExecute, "MEFileSize", QStringLiteral("ﾌｧｲﾙｻｲｽﾞ計算(&S)"), &TForm1::MEFileSizeClick);
    // Shares its place in the menu with MEFileSize: SetBusy shows one and hides the other, so this
    // checked item stands there only while sizes are being calculated.
    MEFileSizeStop = addItem(MExecute, "MEFileSizeStop", QStringLiteral("ﾌｧｲﾙｻｲｽﾞ計算"), &TForm1::MEFileSizeStopClick);
    MEFileSizeStop->setCheckable(true);
    MEFileSizeStop->setChecked(true);
    MEFileSizeStop->setVisible(false);
    MEEject = addItem(MExecute, "MEEject", QStringLiteral("ﾒﾃﾞｨｱｲｼﾞｪｸﾄ(&E)"), &TForm1::MEEjectClick);
    connect(MExecute, &QMenu::aboutToShow, this, [this] { guarded([this] { MRunClick(); }); });

    MSetting = menu("MSetting", QStringLiteral("設定(&S)"));
    MSProgram = addItem(MSetting, "MSProgram", QStringLiteral("ﾌﾟﾛｸﾞﾗﾑ設定(&P)..."), &TForm1::MSProgramClick);
    MSExt = addItem(MSetting, "MSExt", QStringLiteral("ﾌｧｲﾙﾏｽｸ設定(&M)..."), &TForm1::MSExtClick);
    MSSound = addItem(MSetting, "MSSound", QStringLiteral("ｻｳﾝﾄﾞ設定(&S)..."), &TForm1::MSSoundClick);

    MHelp = menu("MHelp", QStringLiteral("ﾍﾙﾌﾟ(&H)"));
    MHText = addItem(MHelp, "MHText", QStringLiteral("ﾍﾙﾌﾟﾃｷｽﾄ(&T)"), &TForm1::MHTextClick);
    N3 = separator(MHelp, "N3");
    MHAbout = addItem(MHelp, "MHAbout", QStringLiteral("ﾊﾞｰｼﾞｮﾝ情報(&A)"), &TForm1::MHAboutClick);
}

void TForm1::FormCreate()
{
    // The destination drives; none chosen. The list follows the mount table.
    CBCopyTo->clear();
    ListDrives();
    // Must follow ListDrives: a combo box selects the first item added to an empty list by itself,
    // which would choose a drive the user never picked.
    CBCopyTo->setCurrentIndex(-1);
    port().WatchMounts([this] { guarded([this] { MountTableChange(); }); });

    // The settings, read once; a file that exists but cannot be read is reported, and its
    // keys take their defaults.
    QStringList unreadable;
    const Settings settings = m_settings.Read(&unreadable);
    for (const QString& file : std::as_const(unreadable))
        prompts().Error(this, QStringLiteral("設定ﾌｧｲﾙ %1 を読めません").arg(file));

    // The mask list and the notification sound, then the mask list on the status line.
    FMaskList = settings.masks;
    m_sound = settings.sound;
    m_lastFromFolder = settings.lastFromFolder;
    SetStatus(QStringLiteral("File Mask : ") + WriteCommaText(FMaskList));
    // The room per medium; the history folder, the folder list's sorting and the window's
    // bounds as the program settings dialog's OK applies them.
    FFreeSpace = settings.defaultDiskFreeSpace;
    UseProgramSettings(settings.program);
    // No sizes are known yet.
    FSized = false;
}

void TForm1::PlaceOnScreen(qint32 left, qint32 top, qint32 width, qint32 height)
{
    // Only what fits the screen the window opens on, frame included once it is known: huge
    // stored bounds would cost gigabytes for the window's backing store, or put it out of sight.
    const QScreen* onScreen = QGuiApplication::screenAt(QPoint(left, top));
    // A stored position can lie on no screen, for instance after a monitor was unplugged; the
    // primary screen serves then. If there is none either, WindowBounds gets an empty rectangle
    // below.
    if (!onScreen)
        onScreen = QGuiApplication::primaryScreen();
    // Before the native window exists there is no handle and the frame counts as zero, which is
    // why showEvent places the window a second time.
    const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    // Width and height are widened to 64 bits before the frame is added, as a stored width of
    // 2147483647 plus a frame would overflow 32 bits.
    const QRect outer = WindowBounds(left, top, qint64(width) + frame.left() + frame.right(),
                                     qint64(height) + frame.top() + frame.bottom(),
                                     onScreen ? onScreen->availableGeometry() : QRect());
    // move takes the corner of the frame but resize the size without it, so the frame is taken off
    // again. With margins of 1 left, right and bottom and 30 on top, 560 x 338 becomes 562 x 369
    // outside; if that fits, the window gets 560 x 338 back.
    move(outer.topLeft());
    resize(outer.size().shrunkBy(frame));
}

void TForm1::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Done at the first show only, so that hiding and showing the window later leaves it where the
    // user put it.
    if (!m_placed) { // the frame is known now
        m_placed = true;
        // x and y include the frame while width and height do not, which is just what
        // PlaceOnScreen expects.
        PlaceOnScreen(x(), y(), this->width(), this->height());
    }
}

void TForm1::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The resize in the constructor precedes the list, but Qt holds back the resize event of a
    // hidden window until it is shown, so CLBFolderList exists by the time this runs.
    FormResize();
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // SetBusy switches this through EnableSysClose, so it is off while a command holds the busy
    // switch.
    if (SysCloseEnabled(this)) {
        QMainWindow::closeEvent(event);
        return;
    }
    event->ignore();
    prompts().Message(this, IsBusy(BusyKind::Copy)
                                ? QStringLiteral("ｺﾋﾟｰの実行中です。\n閉じるには、先に「実行」ﾒﾆｭｰの「中止」でｺﾋﾟｰを止めてください")
                                : QStringLiteral("ﾌｧｲﾙｻｲｽﾞ計算中です。\n閉じるには、先に「実行」ﾒﾆｭｰの「ﾌｧｲﾙｻｲｽﾞ計算」で計算を止めてください"));
}

void TForm1::FormResize()
{
    // Before the first copy run there is no m_copyRun and the list goes to its top; afterwards a
    // resize brings the row of the last run back into view.
    ScrollToFolderIndex(m_copyRun ? m_copyRun->FolderIndex() : 0);
}

void TForm1::ScrollToFolderIndex(int index)
{
    // An empty list has no row to measure, so the font's height stands in. The lower bound of 1
    // keeps the division below from dividing by zero.
    const int itemHeight = std::max(1, CLBFolderList->sizeHintForRow(0) > 0
                                           ? CLBFolderList->sizeHintForRow(0)
                                           : CLBFolderList->fontMetrics().height());
    const int visible = CLBFolderList->height() / itemHeight;
    // With a list 300 pixels high and rows of 15, 20 rows are visible and row 50 puts row 44 on
    // top, six rows above it. Row 3 would give -3 and is held at 0. An empty list gives -1, which
    // the test below skips.
    const int top = std::min(std::max(index - visible / 3, 0), RowCount() - 1);
    if (top >= 0)
        CLBFolderList->scrollToItem(CLBFolderList->item(top), QAbstractItemView::PositionAtTop);
}

// A command must end with the same kind it began with, or its flag stays set and IsBusy remains
// true. Kinds are not counted against each other: ending one enables the menus and closing again
// whatever the other flags say, so two must not overlap.
void TForm1::SetBusy(bool busy, BusyKind kind)
{
    // The Execute menu is left out because it holds the items that stop the work under way.
    for (QMenu* menu : {MFile, MEdit, MSetting, MHelp})
        menu->menuAction()->setEnabled(!busy);
    if (kind == BusyKind::Copy) {
        m_copying = busy;
        MEFileSize->setEnabled(!busy);
        MEAbort->setEnabled(busy);
        CBCopyTo->setEnabled(!busy);
        CLBFolderList->setEnabled(!busy);
    } else if (kind == BusyKind::Size) {
        // Unlike the other two kinds, a calculation leaves the folder list and the drop-down
        // usable.
        m_sizing = busy;
        MEFileSize->setVisible(!busy);
        MEFileSizeStop->setVisible(busy);
        MRCopy->setEnabled(!busy);
        MEEject->setEnabled(!busy);
    } else {
        // The rows are not all there: nothing may count on them until they are.
        m_walking = busy;
        MEFileSize->setEnabled(!busy);
        MRCopy->setEnabled(!busy);
        MRDiffCopy->setEnabled(!busy);
        MEEject->setEnabled(!busy);
        CBCopyTo->setEnabled(!busy);
        CLBFolderList->setEnabled(!busy);
    }
    EnableSysClose(this, !busy);
    // Must come after the flag is cleared above, because MountTableChange puts off reading the
    // drives while the window is busy.
    if (!busy && m_drivesStale)
        MountTableChange();
}

bool TForm1::IsBusy(BusyKind kind) const
{
    switch (kind) {
    case BusyKind::Copy:
        return m_copying;
    case BusyKind::Size:
        return m_sizing;
    case BusyKind::Walk:
        return m_walking;
    }
    return false;
}

void TForm1::MFExitClick()
{
    // Goes through closeEvent, so Exit obeys the same check as the window's own close button.
    close();
}

void TForm1::MEAbortClick()
{
    // Both are told to stop without asking which one is at work. The busy state is not cleared
    // here; that is left to the end of the run or job, so the window stays locked until then.
    m_run.Stop();
    m_jobs.Stop(); // a check or a restore of a medium
}

void TForm1::SetStatus(const QString& text)
{
    StatusText->setText(text);
}

void TForm1::ShowJobStatus(const QString& text)
{
    SetStatus(text);
    // setText only schedules painting for a later turn of the event loop; repaint draws the text
    // before this call returns.
    StatusText->repaint();
}

QString TForm1::Status() const
{
    return StatusText->text();
}

int TForm1::RowCount() const
{
    return CLBFolderList->count();
}

FolderRow* TForm1::Row(int index) const
{
    // The cast holds as long as nothing but FolderRow items is put into the list. An index out of
    // range gives null, so callers must stay below RowCount or test the result.
    return static_cast<FolderRow*>(CLBFolderList->item(index));
}

void TForm1::clearRows()
{
    // clear deletes the items, so pointers obtained from Row before this call must not be used
    // after it.
    CLBFolderList->clear(); // the rows own their records
}
