#pragma once

// Installs the program's texts in the session's language, chosen as Qt reads it (LANGUAGE, then
// LC_ALL, LC_MESSAGES and LANG), and Qt's own for its standard texts (the command line's errors,
// dialogs). English is the source language; its catalogue holds only the plural forms, and is
// installed under any other so that a text the other leaves out still counts right in English.
// Needs the application object; once per program.
void installTranslations();
