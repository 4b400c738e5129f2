// The graph library's two module functions, called by the program at start-up and after a language change.
#pragma once

#include "graphlib/QuorGraphExport.h"

#include <QString>

// Settings of the library (the profile value "LanguageId") are read from QSettings(regKey, profile).
QUORGRAPH_EXPORT void setRegistryParamsForGraphLibrary(QString regKey, QString profile);

// Loads the language file of the wanted language, or falls back as the library's language rules say.
QUORGRAPH_EXPORT void switchLanguageOfGraphLibrary();
