// The About box: the program's name, version and notice.
#pragma once

#include <QDialog>

// Dialog 100: the version static 1000 and the notice static 1001 with the current year. User-interface thread only.
class CAboutDlg : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 100;
    static constexpr int kVersionStatic = 1000;
    static constexpr int kNoticeStatic = 1001;

    explicit CAboutDlg(QWidget* parent = nullptr);

    // Runs the box modally through the shell.
    void Run();
};
