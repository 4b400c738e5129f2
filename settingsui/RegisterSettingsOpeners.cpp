#include "settingsui/RegisterSettingsOpeners.h"

void RegisterSettingsOpeners()
{
    // Each dialog installs its opener here as it is added to this folder; until then the shell's opener warns.
}
