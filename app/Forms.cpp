#include "app/Forms.h"
#include "dialogs/TFAbout.h"
#include "dialogs/TFDiskEject.h"
#include "dialogs/TFExt.h"
#include "dialogs/TFProgramSetting.h"
#include "dialogs/TFSound.h"

#include <QApplication>
#include <QIcon>

TFAbout* FAbout = nullptr;
TFExt* FExt = nullptr;
TFDiskEject* FDiskEject = nullptr;
TFSound* FSound = nullptr;
TFProgramSetting* FProgramSetting = nullptr;

// The program's icon, from the resources built into the window's library (outside any
// namespace: Q_INIT_RESOURCE declares a function of the resources).
static QIcon programIcon()
{
    Q_INIT_RESOURCE(brindlemar);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/icons/brindlemar-%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace {
// The main window answers a dialog's Signal with Handler; an error goes to the general error
// report over the dialog, as one of the dialog's own would.
template <class Dialog, class Signal, class Handler>
void answer(Dialog* dialog, Signal signal, Prompts& prompts, Handler handler)
{
    QObject::connect(dialog, signal, Form1, [dialog, report = &prompts, handler](const auto&... arguments) {
        Guarded(*report, dialog, [&] { handler(arguments...); });
    });
}
}

void CreateForms(const FormContext& context)
{
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemar"));
    // The desktop entry and icon of an install bear this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brindlemar.Brindlemar"));
    QApplication::setWindowIcon(programIcon());
    Prompts& prompts = context.prompts;
    Form1 = new TForm1(context);
    FAbout = new TFAbout(Form1, prompts);
    FExt = new TFExt(Form1, prompts);
    FDiskEject = new TFDiskEject(Form1, prompts);
    FSound = new TFSound(Form1, prompts);
    FProgramSetting = new TFProgramSetting(Form1, prompts);

    answer(FDiskEject, &TFDiskEject::aboutToShow, prompts, [] { Form1->NotifyDone(); });
    answer(FDiskEject, &TFDiskEject::ejectRequested, prompts, [] {
        if (const QString failure = Form1->EjectTarget(); !failure.isEmpty())
            FDiskEject->EjectFailed(failure);
    });
    answer(FSound, &TFSound::soundTestRequested, prompts,
           [](const QString& sound) { Form1->PlaySoundSpec(sound); });
}

void DestroyForms()
{
    delete Form1; // the dialogs are its children
    Form1 = nullptr;
    FAbout = nullptr;
    FExt = nullptr;
    FDiskEject = nullptr;
    FSound = nullptr;
    FProgramSetting = nullptr;
}
