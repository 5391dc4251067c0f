#include "app/Prompts.h"

#include <QFileDialog>
#include <QMessageBox>

QStringList Prompts::FileDialog(QWidget* parent, const FileDialogSpec& spec)
{
    QFileDialog dialog(parent, spec.title, spec.directory);
    // Here "*.*" would list only names with a dot; "*" is every file.
    QStringList filters = spec.nameFilters;
    filters.replaceInStrings(QStringLiteral("(*.*)"), QStringLiteral("(*)"));
    dialog.setNameFilters(filters);
    dialog.setDefaultSuffix(spec.defaultSuffix);
    switch (spec.mode) {
    case FileDialogSpec::Folder:
        dialog.setFileMode(QFileDialog::Directory);
        dialog.setOption(QFileDialog::ShowDirsOnly);
        break;
    case FileDialogSpec::ExistingFile:
        dialog.setFileMode(QFileDialog::ExistingFile);
        break;
    case FileDialogSpec::ExistingFiles:
        dialog.setFileMode(QFileDialog::ExistingFiles);
        break;
    case FileDialogSpec::AnyFile:
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        break;
    }
    // A name in a folder dialog's field is taken as a subfolder to choose, and the dialog
    // refuses to choose until one of that name exists: a folder dialog starts with it empty.
    if (spec.mode != FileDialogSpec::Folder && !spec.fileName.isEmpty())
        dialog.selectFile(spec.fileName);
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
