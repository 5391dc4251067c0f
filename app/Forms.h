#pragma once
#include "app/TForm1.h"

class TFAbout;
class TFExt;
class TFDiskEject;
class TFSound;
class TFProgramSetting;

// The program's six forms, each created once, the main window first.
extern TFAbout* FAbout;
extern TFExt* FExt;
extern TFDiskEject* FDiskEject;
extern TFSound* FSound;
extern TFProgramSetting* FProgramSetting;

// Sets the application title and icon, then creates the forms in their order.
void CreateForms(const FormContext& context);
void DestroyForms();
