/*
 * Checks the process-wide user-interface access points. With nothing installed, questions are
 * answered no, actions are refused, the log and document are null, and a wait for an ended worker
 * returns. While a CFakeUserInterface lives, its queued answers and refused actions stand behind
 * them, and it records boxes, rights checks and user events. Once it is destroyed the defaults
 * come back.
 */
#include "devices/CUserInterface.h"

#include "devices/CApplicationServices.h"
#include "devices/CMessageBoxes.h"
#include "devices/CModalWait.h"
#include "devices/CWorkerEnd.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

TEST(CUserInterfaceTest, WithoutAUserInterfaceNothingIsShownOrAllowed)
{
    EXPECT_FALSE(CUserInterface::MessageBoxes().AskYesNo(L"Delete data logger 'KLV-1'?"));
    EXPECT_FALSE(CUserInterface::Application().IsActionAllowed(L"FACTORY", false));
    EXPECT_EQ(nullptr, CUserInterface::Application().GetProgramLog());
    EXPECT_EQ(nullptr, CUserInterface::Application().GetCurrentDocument());
    CWorkerEnd end;
    end.Signal();
    // The end is signalled beforehand, so the wait returns at once instead of hanging the test.
    CUserInterface::ModalWait().WaitForWorker(end);
}

TEST(CUserInterfaceTest, InstalledFakesAnswerUntilTheyGo)
{
    {
        CFakeUserInterface ui;
        ui.messageBoxes.QueueAnswer(true);
        ui.application.RefuseAction(L"FACTORY");
        EXPECT_TRUE(CUserInterface::MessageBoxes().AskYesNo(L"Overwrite?"));
        // Only one answer was queued, so the second question gets no.
        EXPECT_FALSE(CUserInterface::MessageBoxes().AskYesNo(L"Overwrite again?"));
        EXPECT_TRUE(CUserInterface::Application().IsActionAllowed(L"LABEL", false));
        EXPECT_FALSE(CUserInterface::Application().IsActionAllowed(L"FACTORY", true));
        CUserInterface::Application().LogUserEvent(L"LABEL", L"The label: 'Box' is set");
        ASSERT_EQ(2u, ui.messageBoxes.Boxes().size());
        EXPECT_EQ(L"Overwrite again?", ui.messageBoxes.Boxes()[1].text);
        ASSERT_EQ(1u, ui.application.UserEvents().size());
        EXPECT_EQ(L"LABEL", ui.application.UserEvents()[0].actionKey);
        // Both IsActionAllowed calls are recorded, the refused one included.
        EXPECT_EQ(2u, ui.application.RightsChecks().size());
    }
    EXPECT_FALSE(CUserInterface::MessageBoxes().AskYesNo(L"Overwrite?"));
}
