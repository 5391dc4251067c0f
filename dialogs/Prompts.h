#pragma once
#include <QString>
#include <QStringList>

class QWidget;

// What a file dialog is to offer.
struct FileDialogRequest {
    enum Mode {
        Folder,        // a folder; the result is its path
        ExistingFile,  // one existing file
        ExistingFiles, // one or more existing files, in the order picked
        AnyFile,       // an existing or a new file, with overwrite prompt
    };
    Mode mode = ExistingFile;
    QString title;
    QStringList nameFilters;
    QString defaultSuffix;
    QString directory;
    QString fileName; // the name field's start; not used for a folder
};

// The one seam through which the program asks the user for files and shows message boxes.
class Prompts {
public:
    virtual ~Prompts() = default;
    // The chosen paths; empty when cancelled.
    virtual QStringList FileDialog(QWidget* parent, const FileDialogRequest& request);
    // A modal message box.
    virtual void Message(QWidget* parent, const QString& text);
    // The general error report.
    virtual void Error(QWidget* parent, const QString& text);
};
