// Installs the shell's openers of the login, rights and user event log dialogs.
#pragma once

// User-interface thread, at start-up.
void RegisterUserOpeners();
