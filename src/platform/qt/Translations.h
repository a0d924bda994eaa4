// Qt's own texts in German: the file and colour dialogs, the standard buttons
// of message boxes, the context menus of text fields. They come from the
// translation files of Debian's qt6-translations-l10n in Qt's translations
// folder.
#pragma once

class QCoreApplication;

namespace halvyn {

// Installs Qt's German translations into the application; the translators
// live as children of the application. Answers whether Qt's base texts were
// found (without them Qt's own dialogs stay English; nothing else changes).
bool InstallGermanTranslations(QCoreApplication* application);

} // namespace halvyn
