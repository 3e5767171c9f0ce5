#pragma once

#include <QLocale>

// The program's texts are written in English; a translation of them, and of
// Qt's own texts in standard dialogs, is installed for the first of the
// user's languages that has one. An English speaker gets no translation even
// when a later language of theirs has one.
namespace translations {

// Installs the translators for the user's languages in order of preference;
// `languages` are BCP 47 names as QLocale::uiLanguages() gives them. Returns
// whether a translation of the program's own texts was found. Call it once,
// after the application object exists.
bool install(const QStringList &languages);

// Same, for the languages of the system locale (LANGUAGE, LC_ALL, LANG ...).
bool installForSystem();

// Removes what install() put in place, so that English shows again.
void uninstall();

// The locale the screens show: that of the installed translation, else
// English (United States).
QLocale uiLocale();

} // namespace translations
