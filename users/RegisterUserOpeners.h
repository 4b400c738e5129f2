// Installs the shell's openers of the login, confirm-login and change-password dialogs.
#pragma once

// User-interface thread, at start-up.
void RegisterUserOpeners();
