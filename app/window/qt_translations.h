#pragma once

class QCoreApplication;

namespace korvane {

// Loads Qt's own Japanese translations (qtbase_ja from Qt's translations folder, Debian's
// qt6-translations-l10n) into `app`, so that Qt's dialogs (files, message boxes) speak Japanese as
// the windows do, whatever the system locale. Does it once per application; returns whether the
// translations were found.
bool InstallQtTranslations(QCoreApplication& app);

}  // namespace korvane
