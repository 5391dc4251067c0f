#include "app/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>

QStringList Prompts::FileDialog(QWidget* parent, const FileDialogRequest& request)
{
    QFileDialog dialog(parent, request.title, request.directory);
    // Here "*.*" would list only names with a dot; "*" is every file.
    QStringList filters = request.nameFilters;
    filters.replaceInStrings(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    dialog.setNameFilters(filters);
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
