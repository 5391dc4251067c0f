// Folder list commands.
#include "app/TForm1.h"

void TForm1::MECheckAllClick() {}

void TForm1::MEClearAllClick() {}

void TForm1::PMCheckAllSubFolderClick() {}

void TForm1::PMClearAllSubFolderClick() {}

void TForm1::MEFolserListDeleteClick() {}

void TForm1::CLBFolderListClickCheck() {}

