#pragma once
#include "app/Forms.h"
#include "tests/harness/Controls.h"
#include "tests/harness/FakeSystem.h"
#include "tests/harness/Media.h"
#include "tests/harness/ModalAnswerer.h"
#include "tests/harness/ScriptedPrompts.h"
#include "tests/harness/TestPort.h"

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QDialog;
class QMenu;

// The program as a user meets it: its six forms, created offscreen with a fixture drive
// table, a settings file in a temporary folder and scripted file dialogs.
class FormFixture {
    QTemporaryDir m_dir; // first: everything below lives in it

public:
    // Settings: the text of the settings file; a null array writes none. The port reaches
    // no D-Bus bus: nothing is ejected, and no notification leaves the test.
    explicit FormFixture(const QByteArray& settings = QByteArray());
    // Where the port reads the mount table and sysfs: the fixture tree of `system`, or the
    // real /proc and /sys as the test's private mount namespace shows them.
    enum class Drives { Fixture, RealSystem };
    // The same, with the port asking for UDisks2 and sending notifications on Bus (a test's
    // private bus).
    FormFixture(const QByteArray& settings, const QDBusConnection& bus,
                Drives drives = Drives::Fixture);
    ~FormFixture();

    QString dir() const { return m_dir.path(); }
    QString settingsFile() const { return dir() + QStringLiteral("/brindlemar.INI"); }
    // $XDG_DATA_HOME while the fixture lives: the records of the media lie in its brindlemar/.
    QString dataDir() const { return dir() + QStringLiteral("/share"); }
    QString programFile() const { return m_programFile; }
    // Where the program file lies (its folder decides where the settings live); before start().
    void setProgramFile(const QString& path) { m_programFile = path; }
    TForm1* form() const { return m_form.get(); }
    // Its control named Name.
    template <class Control> Control* widget(const char* name) const { return ControlOf<Control>(m_form.get(), name); }
    // The dialog of the window named Name ("FSound", ...).
    template <class Dialog> Dialog* dialog(const char* name) const
    {
        return m_form->findChild<Dialog*>(QLatin1String(name));
    }

    // How long a run waits after OK for a medium to be mounted; before start().
    qint32 mediaWaitMs = 15000;

    // Creates the forms (again, after stop()).
    void start();
    void stop();
    void restart() { stop(); start(); }

    // A removable medium of SizeKiB, mounted and listed in the drive table; call before start().
    TestMedium& addMedium(const QString& name, qint64 sizeKiB,
                          TestMedium::Kind kind = TestMedium::Tmpfs);
    // The same for a medium made elsewhere (such as TestMedium::Failing); Name is its
    // folder's name below dir() + "/media".
    TestMedium& addMedium(std::unique_ptr<TestMedium> medium);
    QString mediaDir() const { return dir() + QStringLiteral("/media"); }
    // The source device the drive table lists for the medium (such as /dev/sdb1).
    QByteArray sourceOf(const TestMedium& medium) const;
    // For Drives::RealSystem: an ext2 medium of SizeKiB on a loop device, mounted at
    // media/Name and seen as removable by the real port, kept in its drive (Remountable).
    TestMedium& addLoopMedium(const QString& name, qint64 sizeKiB);
    // Tells the window that the mount table changed, as the kernel does for the real one.
    void mountsChanged();

    // Writes a file (making its folders); Dir-relative paths.
    QByteArray writeFile(const QString& relative, const QByteArray& content);
    QByteArray path(const QString& relative) const;

    QAction* action(const char* name) const;
    QMenu* menu(const char* name) const;
    // Opens the menu that holds the action, as a user does, then chooses the action. A copy
    // run, a differential copy, a folder walk or a size calculation that it starts (or
    // stops) has ended when it returns.
    void choose(const char* actionName);
    // Starts the window with a stick of a floppy's room and a source folder of one file, both
    // chosen; false when no medium can be mounted here.
    bool startWithOneFile();
    // Lets the window's loop run until no command holds it busy.
    void awaitIdle();
    // The command that makes the window busy, a copy run or (Size) a size calculation, with
    // During done while it runs: as the run copies a file, or as the calculation starts (it
    // goes on its own thread, busy until its end is told); returns once it has ended.
    void whileBusy(bool size, const std::function<void()>& during);
    // Chooses the source folder through the File menu's dialog.
    void chooseSource(const QString& folder);
    // Chooses the drive at Index in CBCopyTo.
    void chooseDrive(int index);
    QString status() const;
    QStringList rowTexts() const;
    // The texts of CBCopyTo's rows, the destination drives.
    QStringList driveTexts() const;
    // The mount points of CBCopyTo's rows (empty for a medium mounted nowhere): where a
    // copy onto each would go.
    QByteArrayList driveMountPoints() const;
    // The row of CBCopyTo whose drive is the medium mounted at Medium's path; -1 for none.
    int driveRow(const TestMedium& medium) const;
    // The chosen row's mount point; empty when no drive is chosen.
    QByteArray chosenMountPoint() const;
    QList<Qt::CheckState> rowStates() const;
    // The rows of CLBFolderList.
    int rowCount() const;
    FolderRow* row(int index) const;
    // The source folder the window holds: where the folder dialog of the File menu opens
    // (cancelled). The window must not be busy.
    QByteArray sourceFolder();
    // The text of LFromFolder, the source folder shown.
    QString sourceLabel() const;
    // Puts Text on the status line, so that a test sees whether a command clears it.
    void setStatus(const QString& text);

    // What the window's dialogs show as they open: each is opened from its menu item, read
    // and cancelled. The window must not be busy.
    QStringList masksShown();        // the rows of the file mask dialog
    SoundSettings soundShown();      // the fields of the sound settings dialog
    ProgramSettings programShown();  // the fields of the program settings dialog
    // Opens the sound settings dialog, sets its fields to Sound and presses OK.
    void setSound(const SoundSettings& sound);
    // The status line after the check box of the first row is clicked: the size summary with
    // the estimate of media at the room per medium now, when the sizes are known.
    QString summary();
    // Whether the sizes of the rows are known: the Run menu, opened, offers no size
    // calculation then. No copy run may be under way.
    bool sizesKnown();

    FakeSystem system;
    TestPort port;
    ScriptedPrompts prompts;
    ModalAnswerer modals;

private:
    // Chooses the menu item that opens a dialog; Read runs as it shows, then Button is pressed.
    void openDialog(const char* actionName, const QString& button, const std::function<void(QDialog*)>& read);

    QString m_programFile = dir() + QStringLiteral("/brindlemar");
    std::unique_ptr<TForm1> m_form;
    std::vector<std::unique_ptr<TestMedium>> m_media;
};
