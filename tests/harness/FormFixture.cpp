/*
 * Drives the main window offscreen the way a user would, through menu items, the drive list and
 * dialogs, and reads back what it shows. Media, settings and prompt answers are prepared first,
 * then start() creates the forms over the test port and scripted prompts. Commands go through
 * choose(), which opens the item's menu, triggers the item and, for commands that run on, pumps
 * events until the window is idle. Dialog answers are queued before the command that opens the
 * dialog, because the dialog runs inside that call. Misuse such as a missing action or a dialog
 * that did not open ends the test program with qFatal.
 */
#include "tests/harness/FormFixture.h"
#include "tests/harness/FolderTree.h"

#include "app/CheckListDelegate.h"
#include "dialogs/TFExt.h"
#include "dialogs/TFProgramSetting.h"
#include "dialogs/TFSound.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace {
QString fixtureRoot(const QTemporaryDir& dir)
{
    return dir.path() + QStringLiteral("/system");
}
}

FormFixture::FormFixture(const QByteArray& settings)
    : FormFixture(settings, QDBusConnection(QStringLiteral("no bus")))
{
}

// The initialisers lean on the order of declaration: m_dir exists before `system` is laid out in
// it, and `system` before the port takes its paths. One bus serves as both bus arguments of the
// port.
FormFixture::FormFixture(const QByteArray& settings, const QDBusConnection& bus, Drives drives)
    : system(fixtureRoot(m_dir)),
      port(drives == Drives::Fixture ? LinuxPortConfig{system.procRoot(), system.sysRoot(), system.devRoot(), bus, bus}
                                     : LinuxPortConfig{QStringLiteral("/proc"), QStringLiteral("/sys"), QStringLiteral("/dev"), bus, bus})
{
    if (drives == Drives::Fixture)
        port.remount = TestPort::LeftMounted;
    // The user's data folder, where runs leave their records, is the fixture's own.
    qputenv("XDG_DATA_HOME", QFile::encodeName(dataDir()));
    // Null and empty differ here: QByteArray("") still writes an empty settings file, QByteArray()
    // leaves none.
    if (!settings.isNull())
        writeFile(QStringLiteral("brindlemar.INI"), settings);
}

FormFixture::~FormFixture()
{
    // The window goes first, while the port, the prompts and the media still exist. Left to the
    // members' own destruction, m_media, declared last, would go before m_form.
    stop();
    // Each medium unmounts itself as it is destroyed, which has to come before m_dir deletes the
    // folder holding the mount points.
    m_media.clear();
}

void FormFixture::start()
{
    m_form = CreateForms({port, prompts, SettingsFilesOf(programFile()), programFile(), mediaWaitMs});
    m_form->show();
}

void FormFixture::stop()
{
    // Only the forms go; media, port and queued answers stay for the next start(). Until then
    // form() is null.
    m_form.reset();
}

TestMedium& FormFixture::addMedium(const QString& name, qint64 sizeKiB, TestMedium::Kind kind)
{
    return addMedium(std::make_unique<TestMedium>(mediaDir() + QLatin1Char('/') + name, sizeKiB, kind));
}

TestMedium& FormFixture::addMedium(std::unique_ptr<TestMedium> medium)
{
    // The position in m_media gives the device its letter and port: the first medium becomes sdb1
    // on usb1/1-1, the second sdc1 on usb1/1-2. One letter is used, so the names run out after z.
    const int n = static_cast<int>(m_media.size());
    const QByteArray device = QByteArray("sd") + char('b' + n) + '1';
    system.addUsbStick(device, "usb1/1-" + QByteArray::number(n + 1), medium->path(),
                       medium->device());
    m_media.push_back(std::move(medium));
    // The reference outlives later additions: a growing vector moves the pointers, not the media.
    return *m_media.back();
}

QByteArray FormFixture::sourceOf(const TestMedium& medium) const
{
    // Finds the medium by identity, then rebuilds the name by the same rule as addMedium(), so the
    // two must change together. Loop media count in the positions too. A medium that is not the
    // fixture's gives an empty array.
    for (size_t i = 0; i < m_media.size(); ++i)
        if (m_media[i].get() == &medium)
            return QByteArray("/dev/sd") + char('b' + int(i)) + '1';
    return {};
}

TestMedium& FormFixture::addLoopMedium(const QString& name, qint64 sizeKiB)
{
    // In its drive while the port mounts it afresh to prove it.
    const QString mountPoint = dir() + QStringLiteral("/media/") + name;
    // Remountable() gives null when loop devices are unavailable or the mount fails. An ordinary
    // medium then takes its place, so the caller gets an object in either case and learns from
    // mounted() whether it can be used.
    std::unique_ptr<TestMedium> medium = TestMedium::Remountable(mountPoint, sizeKiB, TestMedium::Ext2);
    m_media.push_back(medium ? std::move(medium) : std::make_unique<TestMedium>(mountPoint, sizeKiB, TestMedium::Ext2));
    m_media.back()->markRemovable();
    return *m_media.back();
}

void FormFixture::mountsChanged()
{
    port.mountsChanged();
}

QByteArray FormFixture::writeFile(const QString& relative, const QByteArray& content)
{
    return FolderTree(QFile::encodeName(dir())).file(QFile::encodeName(relative), content);
}

QByteArray FormFixture::path(const QString& relative) const
{
    return QFile::encodeName(dir() + QLatin1Char('/') + relative);
}

// Null when there is no such action, unlike widget(), which aborts.
QAction* FormFixture::action(const char* name) const
{
    return m_form->findChild<QAction*>(QLatin1String(name));
}

QMenu* FormFixture::menu(const char* name) const
{
    return m_form->findChild<QMenu*>(QLatin1String(name));
}

void FormFixture::choose(const char* actionName)
{
    QAction* item = action(actionName);
    if (!item)
        qFatal("no action %s", actionName);
    // Looks for the menu that holds the item directly; an item found in no menu is triggered
    // without any opening.
    for (QMenu* m : m_form->menuBar()->findChildren<QMenu*>()) {
        if (!m->actions().contains(item))
            continue;
        if (!m->menuAction()->isEnabled())
            return; // a disabled menu cannot be opened
        // The window may update its items as a menu opens, so this comes before the item's
        // visibility and enabled state count.
        emit m->aboutToShow();
        emit m->aboutToHide();
        break;
    }
    if (item->isVisible())
        item->trigger(); // does nothing when the item is disabled
    // Not the abort: a test may choose it while the run waits for the test.
    for (const char* command : {"MRCopy", "MRDiffCopy", "MFFromFolder", "MEFileSize", "MEFileSizeStop", "MFCheck", "MFRestore"})
        if (qstrcmp(actionName, command) == 0)
            awaitIdle();
}

void FormFixture::awaitIdle()
{
    QElapsedTimer waited;
    waited.start();
    // m_form is tested again in each round, since an event handled here may have stopped the
    // fixture. The time limit is checked between rounds only.
    while (m_form && m_form->IsBusy()) {
        if (waited.elapsed() > 300000)
            qFatal("a command did not end within 300 s");
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

bool FormFixture::startWithOneFile()
{
    // Without a mount it returns before start(), so there is no window to use after false.
    if (!addMedium(QStringLiteral("STICK"), 1440).mounted())
        return false;
    writeFile(QStringLiteral("src/f"), "data");
    start();
    chooseSource(dir() + QStringLiteral("/src"));
    chooseDrive(0);
    return true;
}

void FormFixture::whileBusy(bool size, const std::function<void()>& during)
{
    // Triggered directly, because choose() would wait for the calculation to end and During would
    // come too late.
    if (size) {
        action("MEFileSize")->trigger();
        during();
        awaitIdle();
    } else {
        port.beforeCopy = [&during](const QByteArray&, const QByteArray&) { during(); };
        choose("MRCopy");
        // The hook refers to the caller's During, so it must not outlast this call.
        port.beforeCopy = {};
    }
}

void FormFixture::chooseSource(const QString& folder)
{
    prompts.answer(folder);
    choose("MFFromFolder");
}

void FormFixture::chooseDrive(int index)
{
    QComboBox* box = ControlOf<QComboBox>(m_form.get(), "CBCopyTo");
    // Setting the index from code does not emit activated(), which Qt keeps for the user's choice,
    // so it is emitted by hand once the new index is in place.
    box->setCurrentIndex(index);
    emit box->activated(index);
}

QString FormFixture::status() const
{
    return ControlOf<QLabel>(m_form.get(), "StatusText")->text();
}

QStringList FormFixture::rowTexts() const
{
    QStringList texts;
    for (int i = 0; i < ControlOf<QListWidget>(m_form.get(), "CLBFolderList")->count(); ++i)
        texts.append(ControlOf<QListWidget>(m_form.get(), "CLBFolderList")->item(i)->text());
    return texts;
}

QStringList FormFixture::driveTexts() const
{
    QStringList texts;
    for (int i = 0; i < ControlOf<QComboBox>(m_form.get(), "CBCopyTo")->count(); ++i)
        texts.append(ControlOf<QComboBox>(m_form.get(), "CBCopyTo")->itemText(i));
    return texts;
}

QByteArrayList FormFixture::driveMountPoints() const
{
    QByteArrayList mountPoints;
    const QComboBox* box = ControlOf<QComboBox>(m_form.get(), "CBCopyTo");
    for (int i = 0; i < box->count(); ++i)
        mountPoints.append(box->itemData(i).value<RemovableDrive>().mountPoint);
    return mountPoints;
}

int FormFixture::driveRow(const TestMedium& medium) const
{
    // Compares the paths byte for byte.
    return int(driveMountPoints().indexOf(medium.path()));
}

QByteArray FormFixture::chosenMountPoint() const
{
    const QComboBox* box = ControlOf<QComboBox>(m_form.get(), "CBCopyTo");
    return box->currentIndex() < 0 ? QByteArray() : box->currentData().value<RemovableDrive>().mountPoint;
}

QList<Qt::CheckState> FormFixture::rowStates() const
{
    QList<Qt::CheckState> states;
    for (int i = 0; i < ControlOf<QListWidget>(m_form.get(), "CLBFolderList")->count(); ++i)
        states.append(ControlOf<QListWidget>(m_form.get(), "CLBFolderList")->item(i)->checkState());
    return states;
}

int FormFixture::rowCount() const
{
    return ControlOf<QListWidget>(m_form.get(), "CLBFolderList")->count();
}

FolderRow* FormFixture::row(int index) const
{
    // Null for an index outside the list; the cast itself is unchecked and relies on the rows
    // being FolderRow items.
    return static_cast<FolderRow*>(ControlOf<QListWidget>(m_form.get(), "CLBFolderList")->item(index));
}

QString FormFixture::sourceLabel() const
{
    return ControlOf<QLabel>(m_form.get(), "LFromFolder")->text();
}

void FormFixture::setStatus(const QString& text)
{
    ControlOf<QLabel>(m_form.get(), "StatusText")->setText(text);
}

void FormFixture::openDialog(const char* actionName, const QString& button,
                             const std::function<void(QDialog*)>& read)
{
    // An answer left over shows that no dialog took it. With none pending before, a dialog that
    // opens brings the count back to 0, while a disabled item leaves 1, and 1 > 0 aborts.
    const int pending = modals.pending();
    modals.answerNextUncounted(button, read);
    choose(actionName);
    if (modals.pending() > pending)
        qFatal("the menu item %s opened no dialog", actionName);
}

QStringList FormFixture::masksShown()
{
    QStringList masks;
    // The masks are copied out while the dialog is open; the cast relies on this menu item opening
    // a TFExt.
    openDialog("MSExt", QStringLiteral("BCancel"), [&](QDialog* d) { masks = static_cast<TFExt*>(d)->masks(); });
    return masks;
}

SoundSettings FormFixture::soundShown()
{
    SoundSettings sound;
    openDialog("MSSound", QStringLiteral("BCancel"), [&](QDialog* d) { sound = static_cast<TFSound*>(d)->settings(); });
    return sound;
}

ProgramSettings FormFixture::programShown()
{
    ProgramSettings settings;
    openDialog("MSProgram", QStringLiteral("BCancel"),
               [&](QDialog* d) { settings = static_cast<TFProgramSetting*>(d)->settings(); });
    return settings;
}

void FormFixture::setSound(const SoundSettings& sound)
{
    // The fields are filled as the dialog shows, before BOK is pressed.
    openDialog("MSSound", QStringLiteral("BOK"), [&](QDialog* d) { static_cast<TFSound*>(d)->setSettings(sound); });
}

bool FormFixture::sizesKnown()
{
    if (m_form->IsBusy(TForm1::BusyKind::Copy))
        qFatal("the Run menu tells nothing of the sizes during a copy run");
    // Opening the menu lets the window bring the item's enabled state up to date; read without
    // that, it could be stale.
    emit menu("MExecute")->aboutToShow();
    emit menu("MExecute")->aboutToHide();
    return !action("MEFileSize")->isEnabled();
}

QByteArray FormFixture::sourceFolder()
{
    // The number of recorded dialogs must grow, or last() would give the folder of an earlier one.
    const qsizetype asked = prompts.dialogs.size();
    prompts.cancel();
    choose("MFFromFolder");
    if (prompts.dialogs.size() == asked)
        qFatal("the folder dialog of the File menu did not open");
    return QFile::encodeName(prompts.dialogs.last().directory);
}

QString FormFixture::summary()
{
    auto* list = ControlOf<QListWidget>(m_form.get(), "CLBFolderList");
    // Emits the delegate's signal in place of a mouse click. The status is read straight after, so
    // the window has to handle the signal within the emit.
    emit static_cast<CheckListDelegate*>(list->itemDelegate())->clickCheck(0);
    return status();
}
