// All user-interface fakes at once, installed for the device domain while the object lives.
#pragma once

#include "testing/uifakes/CFakeApplication.h"
#include "testing/uifakes/CFakeDocument.h"
#include "testing/uifakes/CFakeLogicEditor.h"
#include "testing/uifakes/CFakeMessageBoxes.h"
#include "testing/uifakes/CFakeModalWait.h"

// Make one per test, on the test's thread; the destructor puts the built-in stand-ins back. One at a time.
// The application's current document is `document`.
class CFakeUserInterface
{
public:
    CFakeUserInterface();
    ~CFakeUserInterface();
    CFakeUserInterface(const CFakeUserInterface&) = delete;
    CFakeUserInterface& operator=(const CFakeUserInterface&) = delete;

    CFakeMessageBoxes messageBoxes;
    CFakeApplication application;
    CFakeLogicEditor logicEditor;
    CFakeModalWait modalWait;
    CFakeDocument document;
};
