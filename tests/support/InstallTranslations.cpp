// Every test program installs the program's catalogues when its application object is made, as the
// program does: the English texts' plural forms come from there. Tests run in the C locale (CTest sets
// it), so the texts they read are the English ones.
#include "terminal/Translations.h"

#include <QCoreApplication>

Q_COREAPP_STARTUP_FUNCTION(installTranslations)
