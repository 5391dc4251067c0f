#include "app/Forms.h"
#include "dialogs/TFAbout.h"
#include "dialogs/TFDiskEject.h"
#include "dialogs/TFExt.h"
#include "dialogs/TFProgramSetting.h"
#include "dialogs/TFSound.h"

#include <QCoreApplication>

TFAbout* FAbout = nullptr;
TFExt* FExt = nullptr;
TFDiskEject* FDiskEject = nullptr;
TFSound* FSound = nullptr;
TFProgramSetting* FProgramSetting = nullptr;

void CreateForms(const FormContext& context)
{
    QCoreApplication::setApplicationName(QStringLiteral("Brindlemar"));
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
