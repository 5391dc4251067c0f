#pragma once
#include "app/TForm1.h"

// What the main window keeps of a run under way, as the tests read and set it.
class FormState {
public:
    explicit FormState(TForm1& form)
        : FRunning(form.FRunning), FFolderIndex(form.FFolderIndex), FMediaNo(form.FMediaNo),
          FLogFile(form.FLogFile)
    {
    }

    bool& FRunning;
    qint32& FFolderIndex;
    qint32& FMediaNo;
    QString& FLogFile;
};
