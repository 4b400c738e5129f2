// Installing the shell's message boxes, modal wait and logic editor for the device domain, and removing them.
#include "app/shell/CShellServices.h"

#include "devices/CUserInterface.h"

CShellServices::CShellServices()
{
    CUserInterface::SetMessageBoxes(&m_messageBoxes);
    CUserInterface::SetModalWait(&m_modalWait);
    CUserInterface::SetLogicEditor(&m_logicEditor);
}

CShellServices::~CShellServices()
{
    CUserInterface::SetLogicEditor(nullptr);
    CUserInterface::SetModalWait(nullptr);
    CUserInterface::SetMessageBoxes(nullptr);
    // A worker still waiting for a box gets its default answer instead of a box that will never come.
    m_messageBoxes.Close();
}
