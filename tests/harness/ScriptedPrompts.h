#pragma once
#include "dialogs/Prompts.h"

#include <QList>
#include <functional>

// Prompts answered from a script: each file dialog takes the next queued answer (an empty
// list cancels; with nothing queued the dialog counts as unexpected and is cancelled).
// Message boxes and error reports are recorded.
class ScriptedPrompts : public Prompts {
public:
    QList<QStringList> answers;
    QList<FileDialogRequest> dialogs; // what each file dialog was asked to show
    QStringList messages;
    QStringList errors;
    int unexpected = 0;
    // Runs when a message box is shown, while it is up.
    std::function<void(const QString& text)> onMessage;
    // Runs when a file dialog is shown, while it is up.
    std::function<void(const FileDialogRequest& request)> onFileDialog;

    void answer(const QStringList& paths) { answers.append(paths); }
    void answer(const QString& path) { answers.append(QStringList{path}); }
    void cancel() { answers.append(QStringList()); }

    QStringList FileDialog(QWidget*, const FileDialogRequest& request) override
    {
        dialogs.append(request);
        if (onFileDialog)
            onFileDialog(request);
        if (answers.isEmpty()) {
            ++unexpected;
            return {};
        }
        return answers.takeFirst();
    }
    void Message(QWidget*, const QString& text) override
    {
        messages.append(text);
        if (onMessage)
            onMessage(text);
    }
    void Error(QWidget*, const QString& text) override { errors.append(text); }
};
