/*
 * Installs its fakes as CUserInterface's services on construction and sets each of them to null on
 * destruction.
 */
#include "testing/uifakes/CFakeUserInterface.h"

#include "devices/CUserInterface.h"

CFakeUserInterface::CFakeUserInterface()
{
    // The document is attached before the application is installed, so code reaching the
    // application finds the document already set.
    application.SetDocument(&document);
    CUserInterface::SetMessageBoxes(&messageBoxes);
    CUserInterface::SetApplication(&application);
    CUserInterface::SetLogicEditor(&logicEditor);
    CUserInterface::SetModalWait(&modalWait);
}

CFakeUserInterface::~CFakeUserInterface()
{
    CUserInterface::SetMessageBoxes(nullptr);
    CUserInterface::SetApplication(nullptr);
    CUserInterface::SetLogicEditor(nullptr);
    CUserInterface::SetModalWait(nullptr);
}
