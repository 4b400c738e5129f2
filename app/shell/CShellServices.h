// The shell's implementations of the device domain's user-interface services, installed while the object lives.
#pragma once

#include "app/shell/CQtMessageBoxes.h"
#include "app/shell/CQtLogicEditor.h"
#include "app/shell/CQtModalWait.h"
#include "toolkit/CTkWindowTitleKeeper.h"

// Made on the user-interface thread after the QApplication and destroyed before it: installs the message boxes,
// the logic editor and the modal wait into CUserInterface, and sets them back to null (the built-in stand-ins)
// before they go; meanwhile every framed window is widened to show its title whole (CTkWindowTitleKeeper). One at a
// time.
class CShellServices
{
public:
    CShellServices();
    ~CShellServices();
    CShellServices(const CShellServices&) = delete;
    CShellServices& operator=(const CShellServices&) = delete;

private:
    CQtMessageBoxes m_messageBoxes;
    CQtModalWait m_modalWait;
    CQtLogicEditor m_logicEditor;
    CTkWindowTitleKeeper m_windowTitles;
};
