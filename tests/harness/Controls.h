#pragma once
#include <QLatin1String>
#include <QObject>

// The control or menu item of Form named Name (CBCopyTo, CLBFolderList, MRCopy, ...).
template <class Control> Control* ControlOf(QObject* form, const char* name)
{
    auto* control = form->findChild<Control*>(QLatin1String(name));
    if (!control)
        qFatal("no control %s", name);
    return control;
}
