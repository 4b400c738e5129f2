/*
 * Checks which edits make two device logic parameters compare as different, and that copies keep
 * their bound variable. Sample builds one parameter with a variable bound to it. Each table case
 * edits a fresh copy and compares it against a new sample in both directions. A parameter built
 * from its description alone starts with an unbound default variable. CDeviceLogicTemplate is
 * checked for the same copy and comparison behaviour.
 */
#include "devices/CDeviceLogic.h"
#include "devices/CDeviceLogicTemplate.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

CDeviceLogic Sample()
{
    CDeviceLogic logic(CDBDevLogicDescr(11, 3, 40, 1, L"Temperature", 1, 2));
    logic.SetVariable(CDBDevVarDescr(40, 5, L"aValue", 6, 3, 0x120, 0));
    return logic;
}

TEST(DeviceLogic, OnlyIdUnitArchivalAndTextMakeAParameterDifferent)
{
    struct Case {
        const char* name;
        std::function<void(CDeviceLogic&)> change;
        bool different;
    };
    // Each case edits a fresh sample. The expected flags show that IsDifferent looks only at id,
    // unit, archival flag and shown text. The text is compared exactly, so a change of letter case
    // or one trailing blank counts as a difference.
    const Case cases[] = {
        {"nothing", [](CDeviceLogic&) {}, false},
        {"element index", [](CDeviceLogic& l) { l.m_devVarIndex = 2; }, false},
        {"device", [](CDeviceLogic& l) { l.m_deviceId = 4; }, false},
        {"variable id", [](CDeviceLogic& l) { l.m_devVarId = 41; }, false},
        {"bound variable", [](CDeviceLogic& l) { l.SetVariable(CDBDevVarDescr()); }, false},
        {"id", [](CDeviceLogic& l) { l.m_id = 12; }, true},
        {"unit", [](CDeviceLogic& l) { l.m_measUnitId = 3; }, true},
        {"archival", [](CDeviceLogic& l) { l.m_archival = 0; }, true},
        {"text in another letter case", [](CDeviceLogic& l) { l.m_showText = L"temperature"; }, true},
        {"text with a trailing blank", [](CDeviceLogic& l) { l.m_showText = L"Temperature "; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceLogic changed = Sample();
        c.change(changed);
        // Both orders are checked, so the answer must not depend on which side was edited.
        // Sample() is rebuilt for each comparison, so no case sees another case's edit.
        EXPECT_EQ(Sample().IsDifferent(changed), c.different);
        EXPECT_EQ(changed.IsDifferent(Sample()), c.different);
    }
}

TEST(DeviceLogic, CopiesCarryTheBoundVariableAndRowsStartUnbound)
{
    CDeviceLogic target;
    // Assigning into a default-built target must bring over the bound variable as well, not only
    // the description fields.
    target = Sample();
    EXPECT_EQ(target.m_showText, L"Temperature");
    EXPECT_EQ(target.GetVariable().m_varName, L"aValue");
    EXPECT_EQ(target.GetVariable().m_varAddr, 0x120);

    const CDeviceLogic unbound(CDBDevLogicDescr(11, 3, 40, 1, L"Temperature", 1, 2));
    // A parameter built from its description alone holds a default variable: id 0 and address -1
    // mark it as unbound.
    EXPECT_EQ(unbound.GetVariable().m_id, 0);
    EXPECT_EQ(unbound.GetVariable().m_varAddr, -1);

    CDeviceLogicTemplate templ(CDBDevTemplateDescr(7, 5, 40, 2, L"Humidity", 0, 4));
    templ.SetVariable(CDBDevVarDescr(40, 5, L"aValue", 6, 3, 0x120, 0));
    // Copy construction of the template keeps both the device type and the bound variable.
    const CDeviceLogicTemplate copy(templ);
    EXPECT_EQ(copy.m_devTypeId, 5);
    EXPECT_EQ(copy.GetVariable().m_varName, L"aValue");
    CDeviceLogicTemplate other = copy;
    // The template's comparison also ignores the element index, while a text that differs only in
    // letter case is a difference.
    other.m_devVarIndex = 0;
    EXPECT_FALSE(copy.IsDifferent(other));
    other.m_showText = L"humidity";
    EXPECT_TRUE(copy.IsDifferent(other));
}

}
