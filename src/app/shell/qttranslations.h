#pragma once

class QCoreApplication;

// Loads Qt's own Polish texts (standard buttons, file and print dialogs, date pickers) from the
// translations installed with Qt, so that Qt's dialogs speak the program's language. False when
// they are missing; Qt's texts then stay in English.
bool LoadQtTranslations(QCoreApplication& app);
