#include "dialogs/Prompts.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

namespace {
// Filters ("ﾃｷｽﾄ (*.txt)") as the dialog is given them. It shows a filter without its last
// "(...)" and lists by that part: the label stays whole, while "*.*", which would take only
// names with a dot here, becomes "*".
QStringList ShownNameFilters(const QStringList& filters)
{
    QStringList shown;
    for (const QString& filter : filters) {
        const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
        const bool hasPatterns = open >= 0 && filter.endsWith(QLatin1Char(')'));
        QStringList patterns = (hasPatterns ? filter.mid(open + 1, filter.size() - open - 2) : filter)
                                   .split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (QString& pattern : patterns)
            if (pattern == QLatin1String("*.*"))
                pattern = QStringLiteral("*");
        shown.append(filter + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) + QLatin1Char(')'));
    }
    return shown;
}
}

QString StartFolder(const QString& folder)
{
    return folder.isEmpty() ? QDir::homePath() : folder;
}

QStringList Prompts::FileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.directory);
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(ShownNameFilters(request.nameFilters));
    dialog.setDefaultSuffix(request.defaultSuffix);
    switch (request.mode) {
    case FileDialogRequest::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileDialogRequest::ExistingFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogRequest::ExistingFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogRequest::AnyFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    // A name in a folder dialog's field is taken as a subfolder to choose, and the dialog
    // refuses to choose until one of that name exists: a folder dialog starts with it empty.
    if (request.mode != FileDialogRequest::Folder && !request.fileName.isEmpty())
        dialog.selectFile(request.fileName);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

void Prompts::Message(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, QStringLiteral("Brindlemar"), text);
}

void Prompts::Error(QWidget* parent, const QString& text)
{
    QMessageBox::critical(parent, QStringLiteral("Brindlemar"), text);
}
