#pragma once

class QCoreApplication;

// Loads Qt's own Japanese texts (qtbase_ja from Qt's translations folder), so the standard
// dialogs and buttons speak the program's language. False when they are not installed.
bool InstallTranslations(QCoreApplication& app);
