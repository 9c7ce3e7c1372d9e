#pragma once
// Qt's own texts (the standard buttons of message boxes, the context menu of an edit) in the
// interface language, from the catalogues Qt ships (qtbase_ko; Debian: qt6-translations-l10n).

#include "config/string_table.h"

// Installs Qt's catalogue for `language` on the application, replacing one installed before;
// English removes it (Qt's built-in texts are English). False when the catalogue is missing:
// Qt's texts then stay English. Needs a QCoreApplication; call it once the interface language
// is decided and before the first window opens.
bool InstallQtTranslations(InterfaceLanguage language);
