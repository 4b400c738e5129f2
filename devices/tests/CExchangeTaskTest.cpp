/*
 * Tests GetTaskTypeText, which maps a task's type byte to a fixed description: handled types get
 * their own text, and every other value from 0 to 255 gives "Unknown type of task".
 */
#include "devices/CExchangeTask.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

TEST(CExchangeTaskTest, TypeTextNamesEachHandledTypeAndCallsTheRestUnknown)
{
    const struct {
        int type;
        const wchar_t* text;
    } cases[] = {
        {0, L"Type of task not specified"},
        {1, L"Read serial number"},
        {15, L"Clock calibration"},
        {16, L"Checking data logger"},
        {17, L"Write information about the protocol certification"},
        {100, L"Read battery voltage"},
        {113, L"Read the geometry of archive and event log from EEPROM"},
        {120, L"Write logging period"},
        {131, L"Write the delayed start time"},
        {140, L"Enable calibration mode"},
        {147, L"Calibrate the channel of measurement"},
        {18, L"Unknown type of task"},
        {99, L"Unknown type of task"},
        {114, L"Unknown type of task"},
        {119, L"Unknown type of task"},
        {132, L"Unknown type of task"},
        {139, L"Unknown type of task"},
        {148, L"Unknown type of task"},
        {255, L"Unknown type of task"},
    };
    // The unknown cases sit just outside each handled range: 18, 99, 114, 119, 132, 139 and 148,
    // plus 255.
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        const CExchangeTask task(nullptr, static_cast<std::uint8_t>(c.type), true);
        EXPECT_EQ(c.text, GetTaskTypeText(task));
    }
}

TEST(CExchangeTaskTest, EveryHandledTypeHasItsOwnText)
{
    std::set<std::wstring> texts;
    int handled = 0;
    for (int type = 0; type <= 255; ++type) {
        const CExchangeTask task(nullptr, static_cast<std::uint8_t>(type), true);
        const std::wstring text = GetTaskTypeText(task);
        EXPECT_NE(L"???", text) << "type " << type;
        if (text != L"Unknown type of task") {
            ++handled;
            texts.insert(text);
        }
    }
    // 0 to 17, 100 to 113, 120 to 131 and 140 to 147; two write tasks share "Write the number of channels".
    EXPECT_EQ(52, handled);
    EXPECT_EQ(51u, texts.size());
}
