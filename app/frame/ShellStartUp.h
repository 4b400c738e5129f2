// Start-up and shutdown of the user interface; the executable's main and in-process tests call them.
#pragma once

#include <QString>

#include <memory>

class CKelvaroApp;
class QMainWindow;

// Blocks SIGTERM and SIGINT in the calling thread, and notes which of them the process inherited as ignored. Called
// first in `main`, while the process has one thread, every thread made later (the platform's, the database engine's)
// inherits the block, so the signals stay pending for the process until RunShell takes them, and no handler (the
// database client's own) ever runs for them. A request made before RunShell ends the program once its start-up is
// done; a signal inherited as ignored never ends it.
void HoldTerminationSignals();

// Whether the platform plug-in will find a display: none when it will, else the one line that says how to start
// the program without one (`programPath` in its xvfb-run example). Reads only the environment; call it before the
// QApplication is made.
QString MissingDisplayMessage(const QString& programPath);

// Shows the main frame of the application object (maximised); it becomes the object's status view.
std::unique_ptr<QMainWindow> StartShell(CKelvaroApp& application);

// Releases what start-up made, the main window last.
void ShutdownShell(std::unique_ptr<QMainWindow> mainWindow);

// Start-up, the application's event loop until the main window is closed (SIGTERM and SIGINT close it too, unless
// inherited as ignored: the user-interface thread blocks them until the loop ends and reads them itself), and
// shutdown; returns the event loop's exit code. Needs the QApplication, the locale rule and the shell services. The
// application object starts up once the main window shows and shuts down after the loop. Once the loop has ended the
// signals have their start disposition back and are unblocked in the calling thread (a further request ends the
// process at once), and the closing database work gets 3 s before every call on a server attachment is cancelled
// (FBC::ServerWait::EndAllWaitsWithin), so a server that does not answer cannot hold the end. The closing work ends
// with the application object's detach; its beginning and its end, with the time it took, are program-log lines
// before the last one.
int RunShell(CKelvaroApp& application);
