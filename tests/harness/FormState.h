#pragma once
#include "app/TForm1.h"

// The main window's state as the tests read and set it: the one view into what the window
// keeps to itself. Its controls are found by their object names (Control).
class FormState {
public:
    explicit FormState(TForm1& form)
        : FMaskList(form.FMaskList), FFreeSpace(form.FFreeSpace), FSizeStop(form.FSizeStop),
          FSized(form.FSized), FLogFolder(form.FLogFolder),
          FWaveFile(form.m_sound.FWaveFile), FBeepText(form.m_sound.FBeepText),
          FPlayBeep(form.m_sound.FPlayBeep), FDelaySecond(form.m_sound.FDelaySecond),
          FFromFolder(form.FFromFolder), FMediaWaitMs(form.FMediaWaitMs)
    {
    }

    QStringList& FMaskList;
    qint64& FFreeSpace;
    bool& FSizeStop;
    bool& FSized;
    QString& FLogFolder;
    QString& FWaveFile;
    QString& FBeepText;
    bool& FPlayBeep;
    qint32& FDelaySecond;
    QByteArray& FFromFolder;
    qint32& FMediaWaitMs;
};

// The control or menu item of Form named Name (CBCopyTo, CLBFolderList, MRCopy, ...).
template <class Control> Control* ControlOf(QObject* form, const char* name)
{
    auto* control = form->findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}
