// How the application object runs its own modal dialogs.
#pragma once

class QDialog;

// Runs the dialog modally through the shell and returns its result code.
int ExecAppDialog(QDialog& dialog);
