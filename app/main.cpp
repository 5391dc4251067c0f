/*
 * Starts the program: stops with 1 when no display is configured, installs the translations before
 * the forms exist, then shows the main form and runs the event loop.
 */
#include "app/Forms.h"
#include "dialogs/Prompts.h"
#include "app/Translations.h"
#include "support/ProgramFiles.h"
#include "winglue/LinuxPort.h"

#include <QApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "brindlemar: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    InstallTranslations(app);

    // Declared before the form, so they are destroyed after it.
    LinuxPort port;
    Prompts prompts;
    const QString program = QApplication::applicationFilePath();
    const std::unique_ptr<TForm1> Form1 = CreateForms({port, prompts, SettingsFilesOf(program), program});
    Form1->show();
    return app.exec();
}
