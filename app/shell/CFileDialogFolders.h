// CFileDialogFolders: the folder each kind of file dialog opens in, remembered per user.
#pragma once

#include "app/shell/CShellHooks.h"

#include <QString>

class QWidget;

// A file dialog of one kind opens in the folder that kind of file was last saved to or opened from, kept in the
// user's profile (QSettings "QUOR", group "FileFolders"); without one that still exists, in the user's documents
// folder (QStandardPaths::DocumentsLocation), else the home folder. A folder inside the program folder is never
// offered, so nothing the user saves lands among the program's own files unless the user goes there.
// User-interface thread only.
class CFileDialogFolders
{
public:
    // Printing: the file that printing to a file writes.
    enum class Kind { CsvExport, LoggerProfile, Printing };

    // The folder a dialog of `kind` opens in, as an absolute path without a trailing '/'.
    static QString FolderFor(Kind kind);
    // Remembers the folder of `chosenPath` (a file) for `kind`; an empty path changes nothing.
    static void Remember(Kind kind, const QString& chosenPath);
    // Asks through the shell's hooks with the request's folder set to FolderFor(kind) and remembers the folder of
    // the file chosen. The chosen path; empty, with nothing remembered, when the user cancelled.
    static QString AskFileName(QWidget* parent, CShellHooks::FileRequest& request, Kind kind);
};
