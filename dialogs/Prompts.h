#pragma once
#include "support/AppError.h"

#include <QString>
#include <QStringList>
#include <exception>
#include <utility>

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
    QString directory; // where it opens (see StartFolder)
    QString fileName; // the name field's start; not used for a folder
};

// Where a file dialog opens to show Folder: Folder itself, or the user's home folder while
// none is known (a dialog given none would open in the working folder, often "/").
QString StartFolder(const QString& folder);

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

// Runs Handler; an error it raises goes to the general error report over Parent. Every slot
// of the window and of the dialogs runs through it, so that no error ends the program (an
// exception leaving a Qt slot would).
template <class Handler> void Guarded(Prompts& prompts, QWidget* parent, Handler&& handler)
{
    try {
        std::forward<Handler>(handler)();
    } catch (const AppError& error) {
        prompts.Error(parent, error.message());
    } catch (const std::exception& error) {
        prompts.Error(parent, QString::fromLocal8Bit(error.what()));
    }
}
