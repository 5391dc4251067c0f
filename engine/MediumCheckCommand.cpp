/*
 * Runs the check and the restore of a medium from the command line. Both commands resolve the
 * folder, look for the removable drive mounted there and do the work with a host that shows
 * progress on the error stream. That host lives in an inner block, so its last progress line is
 * wiped before the report is printed.
 */
#include "engine/MediumCheckCommand.h"
#include "engine/JobHost.h"
#include "engine/MediumCheck.h"
#include "engine/MediumListing.h"
#include "engine/Restore.h"

#include <QFileInfo>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {
// The terminal's host: the progress on one line of Err, when it is a terminal.
class TerminalHost : public JobHost {
public:
    // The test is on the error stream alone, so the progress still shows when only the report is
    // sent to a file.
    explicit TerminalHost(std::FILE* err) : m_err(err), m_tty(isatty(fileno(err)) != 0) {}
    ~TerminalHost() override
    {
        if (m_tty && m_shown)
            std::fputs("\r\033[K", m_err);
    }
    bool Wanted() override { return true; }
    void ShowStatus(const QString& text) override
    {
        if (!m_tty)
            return;
        std::fprintf(m_err, "\r\033[K%s", text.toLocal8Bit().constData());
        // The text ends without a line feed, so a buffered stream could hold it back.
        std::fflush(m_err);
        m_shown = true;
    }

private:
    std::FILE* m_err;
    bool m_tty;
    bool m_shown = false;
};

// Resolves links, ".." and a trailing slash, since driveAt compares whole paths: "/media/u/STICK/"
// becomes "/media/u/STICK". A folder that does not exist has no canonical path and is kept as
// given.
QByteArray canonical(const QByteArray& folder)
{
    const QString path = QFileInfo(QString::fromLocal8Bit(folder)).canonicalFilePath();
    return path.isEmpty() ? folder : path.toLocal8Bit();
}

std::optional<RemovableDrive> driveAt(Port& port, const QByteArray& folder)
{
    for (const RemovableDrive& drive : port.RemovableDrives())
        if (drive.mountPoint == folder)
            return drive;
    return std::nullopt;
}

void print(std::FILE* out, const QString& text)
{
    std::fprintf(out, "%s\n", text.toLocal8Bit().constData());
}
} // namespace

int CheckCommand(Port& port, const QByteArray& folder, const QString& recordFolder, std::FILE* out, std::FILE* err)
{
    const QByteArray root = canonical(folder);
    CheckResult result;
    {
        TerminalHost host(err);
        result = CheckMedium(port, {root, driveAt(port, root), recordFolder}, host);
    }
    print(out, CheckReport(result));
    return CheckExitStatus(result);
}

int RestoreCommand(Port& port, const QByteArray& folder, const QByteArray& destination, const QString& recordFolder,
                   std::FILE* out, std::FILE* err)
{
    const QByteArray root = canonical(folder);
    const std::optional<RemovableDrive> drive = driveAt(port, root);
    const MediumListing listing = ListMedium(root, drive ? drive->uuid : QString(), recordFolder);
    RestoreReport report;
    // Without a run in the listing no Restore is made, and the report carries just this flag.
    report.nothing = listing.runs.isEmpty();
    if (!report.nothing) {
        TerminalHost host(err);
        // What the medium holds: a file that two runs put there is the later one's.
        ListedRun whole;
        for (const HeldFile& held : listing.held())
            whole.files.append(held.file);
        Restore restore(SetOfMedium(whole), destination);
        restore.TakeKnownMedium(port, root, whole.medium, host);
        report = restore.Report();
    }
    print(out, RestoreReportText(report));
    return RestoreExitStatus(report);
}
