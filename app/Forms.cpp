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

// The program's icon, from the resources built into the core library.
static QIcon programIcon()
{
    Q_INIT_RESOURCE(brindlemar);
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/icons/brindlemar-%1.png").arg(size), QSize(size, size));
    return icon;
}

void CreateForms(const FormContext& context)
{
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemar"));
    // The desktop entry and icon of an install bear this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.brindlemar.Brindlemar"));
    QApplication::setWindowIcon(programIcon());
    Form1 = new TForm1(context);
    FAbout = new TFAbout(Form1);
    FExt = new TFExt(Form1);
    FDiskEject = new TFDiskEject(Form1);
    FSound = new TFSound(Form1);
    FProgramSetting = new TFProgramSetting(Form1);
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
