// Installs the shell's openers of the logger settings dialogs.
#pragma once

// User-interface thread, at start-up.
void RegisterSettingsOpeners();
