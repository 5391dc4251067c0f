/*
 * Starts either a terminal command or the window. The arguments are looked at before any
 * application object exists, because the commands need only a QCoreApplication while the window
 * needs a QApplication and with it a display. The exit code is the command's, 2 for wrong usage, 1
 * without a display, or else that of the event loop.
 */
#include "app/Forms.h"
#include "dialogs/Prompts.h"
#include "app/Translations.h"
#include "engine/MediumCheckCommand.h"
#include "support/ProgramFiles.h"
#include "winglue/LinuxPort.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {
// Whether the arguments ask for a command of the terminal (--check, --restore): then no
// window is made, and no display is needed.
bool TerminalCommand(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i)
        for (const char* option : {"--check", "--restore"})
            if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
                return true;
    return false;
}

int RunTerminalCommand(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Checks a medium, or restores the files it holds."));
    parser.addHelpOption();
    const QCommandLineOption check(QStringLiteral("check"),
                                   QStringLiteral("Checks every file the catalogues on the medium at FOLDER list."),
                                   QStringLiteral("FOLDER"));
    const QCommandLineOption restore(QStringLiteral("restore"),
                                     QStringLiteral("Restores what the medium at FOLDER holds into DEST."),
                                     QStringLiteral("FOLDER"));
    parser.addOption(check);
    parser.addOption(restore);
    parser.addPositionalArgument(QStringLiteral("DEST"), QStringLiteral("With --restore: the folder to restore into."));
    // Ends the program itself on --help or an unknown option.
    parser.process(app);
    LinuxPort port;
    const QStringList rest = parser.positionalArguments();
    // Exactly one command with its exact number of folders is accepted: --restore FOLDER without
    // DEST leaves rest empty and falls through to the usage line.
    if (parser.isSet(check) && !parser.isSet(restore) && rest.isEmpty())
        return CheckCommand(port, parser.value(check).toLocal8Bit(), MediaRecordFolder(), stdout, stderr);
    if (parser.isSet(restore) && !parser.isSet(check) && rest.size() == 1)
        return RestoreCommand(port, parser.value(restore).toLocal8Bit(), rest.first().toLocal8Bit(),
                              MediaRecordFolder(), stdout, stderr);
    std::fprintf(stderr, "brindlemar: use --check FOLDER, or --restore FOLDER DEST\n");
    return 2;
}
} // namespace

int main(int argc, char* argv[])
{
    if (TerminalCommand(argc, argv))
        return RunTerminalCommand(argc, argv);
    // Tested first because QApplication ends the process when it cannot reach a display.
    // QT_QPA_PLATFORM counts as well, since it can name a platform that needs none, such as
    // offscreen.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "brindlemar: no display available (neither DISPLAY nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    QApplication app(argc, argv);
    InstallTranslations(app);

    // Declared before Form1, so that they are destroyed after the window that uses them.
    LinuxPort port;
    Prompts prompts;
    const QString program = QApplication::applicationFilePath();
    const std::unique_ptr<TForm1> Form1 = CreateForms({port, prompts, SettingsFilesOf(program), program});
    Form1->show();
    return app.exec();
}
