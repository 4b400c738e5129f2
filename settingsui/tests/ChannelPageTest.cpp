// The channel page of the logger settings sheet and its two alarm panels, on a settings image of their own.
#include "settingsui/CPropertyPageLoggerSettingsChannel.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel_MinMax.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel_Multizone.h"
#include "testing/appfixture/CApplicationFixture.h"

#include "app/shell/CKelvaroApp.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "foundation/ResourceStrings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Page = CPropertyPageLoggerSettingsChannel;
using MinMax = CPropertyPageLoggerSettingsChannel_MinMax;
using Multizone = CPropertyPageLoggerSettingsChannel_Multizone;

// The root itself counts when it is a T named with the number, so a panel can be looked up by its
// own id. Otherwise descendants are searched at any depth by object name. A missing control throws
// and so stops the test with its number.
template <typename T = QWidget>
T& Child(QWidget& root, int number)
{
    T* child = qobject_cast<T*>(&root);
    if (child == nullptr || root.objectName() != QString::number(number))
        child = root.findChild<T*>(QString::number(number));
    if (child == nullptr)
        throw std::runtime_error("no child " + std::to_string(number));
    return *child;
}

// The texts in list order, for comparing whole lists.
QStringList Items(QComboBox& list)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    return items;
}

// A channel in use with both alarm panels' values set apart from their defaults.
CDeviceChannelSettings SampleChannel(std::uint16_t variableAddress)
{
    // Each field differs from its default so each control shows something it did not invent.
    // AlarmDelay 7200 appears as 2 hours. Zone {60, 0, 1} appears as 1 minute and {86400, 0, 3} as
    // 1 day. The five levels are strictly descending.
    CDeviceChannelSettings channel;
    channel.VariableAddress = variableAddress;
    channel.ArrayIndex = 1;
    channel.MultiLevelSupported = true;
    channel.SensorType = 13;
    channel.Unit = 0;
    channel.Multiplier = 0;
    channel.ProcessingMode = 1;
    channel.LowLimit = -5.5f;
    channel.HighLimit = 30.0f;
    channel.AlarmDelay = 7200;
    channel.DelayType = 0;
    channel.Levels = {50, 40, 30, 10, 0};
    channel.Zones = {{{60, 0, 1}, {120, 1, 2}, {86400, 0, 3}, {0, 1, 4}, {3600, 1, 5}}};
    channel.ZoneEnabled = {true, true, true};
    channel.Zones3And5Coupled = false;
    return channel;
}

class ChannelPageTest : public CApplicationFixture
{
protected:
    // Channel 0 uses this address, which the database logic names. Channel 1 sits 4 higher, which
    // no logic names, so it is unbound.
    static constexpr std::uint16_t kVariableAddress = 0x1A00;

    // Header and body both count two channels in two blocks. Only channel 0 is bound: the logic
    // "Cold room" carries its variable address.
    void SetUp() override
    {
        m_profile.Header.Version = 1;
        m_profile.Header.UnitSet = 1;
        m_profile.Header.ChannelCount = 2;
        m_profile.Header.ChannelBlockCount = 2;
        m_profile.Body.ChannelBlockCount = 2;
        m_profile.Body.ChannelCount = 2;
        m_profile.Body.Channels = {SampleChannel(kVariableAddress), SampleChannel(kVariableAddress + 4)};
        m_device.SetSerialNumber(L"0001");
        m_device.m_device = &m_database;
        CDeviceLogic logic;
        logic.m_id = 7;
        logic.m_devVarIndex = 1;
        logic.m_measUnitId = 0;
        logic.m_showText = L"Cold room";
        logic.m_variable.m_varAddr = kVariableAddress;
        m_database.m_logic.push_back(logic);
        m_database.m_logicLoaded = true;
    }
    // The detected device stops referring to the fixture's database device.
    void TearDown() override { m_device.m_device = nullptr; }

    CDeviceChannelSettings& Stored(std::size_t index = 0) { return m_profile.Body.Channels[index]; }
    std::unique_ptr<Page> MakePage(std::size_t index = 0)
    {
        auto page = std::make_unique<Page>(&m_device, &m_profile, index);
        // The page is shown at its minimum size because isVisible is true only for shown widgets,
        // and the panel checks depend on it.
        page->resize(Page::kMinimumWidth, Page::kMinimumHeight);
        page->show();
        return page;
    }
    static void Choose(QComboBox& list, const QVariant& data)
    {
        // The item is found by its data, and activated is emitted by hand because setCurrentIndex
        // alone does not emit it. That makes the page react as to a user's choice.
        const int index = list.findData(data);
        ASSERT_GE(index, 0) << data.toString().toStdString();
        list.setCurrentIndex(index);
        emit list.activated(index);
    }

    CDevice m_database{CDBDeviceDescr{}};
    CDetectedDevice m_device;
    CDeviceProfile m_profile;
};

// Sensor 0 disables the three lists. Only the no-alarm text shows, whichever mode is stored.
TEST_F(ChannelPageTest, WithoutASensorTheListsAreDisabledAndNoPanelShowsWhateverTheMode)
{
    for (std::uint32_t mode : {0u, 1u, 2u}) {
        SCOPED_TRACE(mode);
        Stored().SensorType = 0;
        Stored().ProcessingMode = mode;
        auto page = MakePage();
        for (int list : {Page::kUnitsList, Page::kMultiplierList, Page::kAlarmModeList})
            EXPECT_FALSE(Child(*page, list).isEnabled()) << list;
        EXPECT_TRUE(Child(*page, Page::kNoAlarmText).isVisible());
        EXPECT_EQ("Alarm conditions are not set", Child<QLabel>(*page, Page::kNoAlarmText).text());
        EXPECT_FALSE(Child(*page, MinMax::kPanelId).isVisible());
        EXPECT_FALSE(Child(*page, Multizone::kPanelId).isVisible());
    }
}

TEST_F(ChannelPageTest, TheModeListAndPanelFollowTheMultiLevelFlagAndTheStoredMode)
{
    struct Case {
        bool multiLevel;
        std::uint32_t mode;
        QStringList modes;
        QString selected;
        int panel;
    };
    const QStringList two{"Do not process", "Minumum/maximum"};
    const QStringList three{"Do not process", "Minumum/maximum", "Multilevel"};
    // Without the multi-level flag, stored mode 2 selects no item yet still shows the multizone
    // panel. An unknown mode such as 7 selects nothing and shows only the no-alarm text.
    for (const Case& c : {Case{false, 0, two, "Do not process", Page::kNoAlarmText},
                          Case{false, 1, two, "Minumum/maximum", MinMax::kPanelId},
                          Case{false, 2, two, "", Multizone::kPanelId},
                          Case{true, 2, three, "Multilevel", Multizone::kPanelId},
                          Case{true, 7, three, "", Page::kNoAlarmText}}) {
        SCOPED_TRACE(testing::Message() << c.multiLevel << " mode " << c.mode);
        Stored().MultiLevelSupported = c.multiLevel;
        Stored().ProcessingMode = c.mode;
        auto page = MakePage();
        auto& modes = Child<QComboBox>(*page, Page::kAlarmModeList);
        EXPECT_EQ(c.modes, Items(modes));
        EXPECT_EQ(c.selected, modes.currentText());
        for (int panel : {int(Page::kNoAlarmText), int(MinMax::kPanelId), int(Multizone::kPanelId)})
            EXPECT_EQ(panel == c.panel, Child(*page, panel).isVisible()) << panel;
    }
}

TEST_F(ChannelPageTest, ChoosingAModeShowsItsPanelAndApplyStoresIt)
{
    auto page = MakePage();
    // The image changes only on apply, as the message below also says.
    Choose(Child<QComboBox>(*page, Page::kAlarmModeList), 2u);
    EXPECT_TRUE(Child(*page, Multizone::kPanelId).isVisible());
    EXPECT_FALSE(Child(*page, MinMax::kPanelId).isVisible());
    EXPECT_EQ(1u, Stored().ProcessingMode) << "the image changes only on apply";
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(2u, Stored().ProcessingMode);
}

TEST_F(ChannelPageTest, UnitsFollowTheHeaderAndStoredValuesTheListsLackApplyBackUnchanged)
{
    struct Case {
        std::uint8_t unitSet;
        std::uint16_t unit;
        std::int8_t multiplier;
        int unitCount;
        QString unitText;
        QString multiplierText;
    };
    // Unit set 0 lists two units, but a stored unit not in the set (5) adds an entry, giving
    // three, and stays selected. Set 2 holds one entry. A multiplier of -3 shows as milli and 2 as
    // "x 10 e+2".
    for (const Case& c : {Case{0, 10, 0, 2, "Humidity, %", "x 1 (without multiplier)"},
                          Case{1, 11, -3, 12, "", "x 10 e-3 (milli)"},
                          Case{0, 5, 0, 3, "", "x 1 (without multiplier)"},
                          Case{2, 3, 2, 1, "", "x 10 e+2"}}) {
        SCOPED_TRACE(testing::Message() << int(c.unitSet) << " unit " << c.unit << " multiplier " << int(c.multiplier));
        m_profile.Header.UnitSet = c.unitSet;
        Stored().Unit = c.unit;
        Stored().Multiplier = c.multiplier;
        auto page = MakePage();
        auto& units = Child<QComboBox>(*page, Page::kUnitsList);
        auto& multipliers = Child<QComboBox>(*page, Page::kMultiplierList);
        EXPECT_EQ(c.unitCount, units.count());
        EXPECT_EQ(c.unit, units.currentData().toInt());
        if (!c.unitText.isEmpty()) {
            EXPECT_EQ(c.unitText, units.currentText());
        }
        EXPECT_EQ(c.multiplierText, multipliers.currentText());
        // The record is overwritten with 99 before apply, so the check below proves apply writes
        // back the values the page shows.
        Stored().Unit = 99;
        Stored().Multiplier = 99;
        ASSERT_TRUE(page->OnApply());
        EXPECT_EQ(c.unit, Stored().Unit);
        EXPECT_EQ(c.multiplier, Stored().Multiplier);
    }
}

TEST_F(ChannelPageTest, TheCaptionAndUnitSymbolComeFromTheBoundParameter)
{
    // Channel 0 is bound, so its caption is the logic's name with a unit symbol. Channel 1 falls
    // back to "Unknown parameter" with no symbol.
    auto bound = MakePage(0);
    EXPECT_EQ("Cold room", bound->windowTitle());
    EXPECT_EQ("°C", Child<QLabel>(*bound, MinMax::kUpperUnit).text());
    auto unbound = MakePage(1);
    EXPECT_EQ("Unknown parameter", unbound->windowTitle());
    EXPECT_EQ("", Child<QLabel>(*unbound, MinMax::kUpperUnit).text());
}

TEST_F(ChannelPageTest, TheFactoryButtonIsOnlyForAUserHoldingFactory)
{
    // Without the factory right the factory button hides, while the sensor button stays.
    EXPECT_TRUE(Child(*MakePage(), Page::kFactoryButton).isVisible());
    Application().RefuseAction(ActionKey::kFactory);
    auto page = MakePage();
    EXPECT_FALSE(Child(*page, Page::kFactoryButton).isVisible());
    EXPECT_TRUE(Child(*page, Page::kSensorButton).isVisible());
}

TEST_F(ChannelPageTest, TheMinMaxPanelShowsAndStoresLimitsDelayAndTypeAsEntered)
{
    auto page = MakePage();
    auto& panel = Child(*page, MinMax::kPanelId);
    // 7200 s appears as 2 hours. Delay type 0 selects the total-for-all text and its hint.
    EXPECT_EQ("30", Child<QLineEdit>(panel, MinMax::kUpperLimitEdit).text());
    EXPECT_EQ("-5.5", Child<QLineEdit>(panel, MinMax::kLowerLimitEdit).text());
    EXPECT_EQ("2", Child<QLineEdit>(panel, MinMax::kDelayEdit).text());
    EXPECT_EQ("Hours", Child<QComboBox>(panel, MinMax::kDelayUnitList).currentText());
    EXPECT_EQ("Total for all violations", Child<QComboBox>(panel, MinMax::kDelayTypeList).currentText());
    EXPECT_TRUE(Child<QLabel>(panel, MinMax::kHintText).text().contains("distributed to all violations"));

    // An upper limit below the lower one is the user's to choose.
    Child<QLineEdit>(panel, MinMax::kUpperLimitEdit).setText("-10,25");
    Child<QLineEdit>(panel, MinMax::kLowerLimitEdit).setText("+12");
    Child<QLineEdit>(panel, MinMax::kDelayEdit).setText("90");
    Choose(Child<QComboBox>(panel, MinMax::kDelayUnitList), 60u);
    Choose(Child<QComboBox>(panel, MinMax::kDelayTypeList), 1u);
    EXPECT_TRUE(Child<QLabel>(panel, MinMax::kHintText).text().contains("first violation"));
    ASSERT_TRUE(page->OnApply());
    EXPECT_EQ(-10.25f, Stored().HighLimit);
    EXPECT_EQ(12.0f, Stored().LowLimit);
    EXPECT_EQ(5400u, Stored().AlarmDelay);
    EXPECT_EQ(1u, Stored().DelayType);
}

TEST_F(ChannelPageTest, ValuesTheLoggerCannotHoldAreRefusedNamingPageAndField)
{
    struct Case {
        int edit;
        QString typed;
        QString box;
    };
    const QString page = "Page 'Cold room', ";
    // 1e40 exceeds the float range, nan is not finite, and 4294967296 is one more than the largest
    // 32-bit delay. Each box names the page by its caption and then the field. The record equals
    // the copy taken before.
    for (const Case& c :
         {Case{MinMax::kUpperLimitEdit, "1e40",
               page + "field 'Upper Limit': \"1e40\" is not a number the logger can store. Enter a finite number "
                      "from -3.40282e+38 to 3.40282e+38."},
          Case{MinMax::kLowerLimitEdit, "nan",
               page + "field 'Lower Limit': \"nan\" is not a number the logger can store. Enter a finite number "
                      "from -3.40282e+38 to 3.40282e+38."},
          Case{MinMax::kDelayEdit, "4294967296",
               page + "Alarm Delay: the delay is too long. The largest value is 4294967295 seconds (49710 days)."}}) {
        SCOPED_TRACE(c.typed.toStdString());
        const CDeviceChannelSettings before = Stored();
        auto shown = MakePage();
        Child<QLineEdit>(*shown, c.edit).setText(c.typed);
        Hooks().ExpectBox(c.box, QMessageBox::Critical);
        EXPECT_FALSE(shown->OnApply());
        Hooks().VerifyAllUsed();
        EXPECT_EQ(before, Stored());
    }
}

TEST_F(ChannelPageTest, ARefreshDropsUnappliedEditsAndAGoneChannelNeitherThrowsNorApplies)
{
    auto page = MakePage(1);
    // The typed limit and the chosen mode are not applied, so the refresh shows the record's new
    // 45 and keeps mode 1.
    Child<QLineEdit>(*page, MinMax::kUpperLimitEdit).setText("99");
    Choose(Child<QComboBox>(*page, Page::kAlarmModeList), 0u);
    Stored(1).HighLimit = 45;
    page->Refresh();
    EXPECT_EQ("45", Child<QLineEdit>(*page, MinMax::kUpperLimitEdit).text());
    EXPECT_EQ(1u, page->Channel().ProcessingMode);

    // Read again with one channel in use: the page's channel is left as it is.
    m_profile.Header.ChannelCount = 1;
    page->Refresh();
    EXPECT_EQ("This channel is not in use in the settings read last.",
              Child<QLabel>(*page, Page::kNoAlarmText).text());
    EXPECT_FALSE(Child(*page, Page::kUnitsList).isEnabled());
    Stored(1).HighLimit = 46;
    EXPECT_TRUE(page->OnApply());
    EXPECT_EQ(46.0f, Stored(1).HighLimit);

    // Read again with one channel block: the channel is gone.
    m_profile.Body.ChannelBlockCount = 1;
    m_profile.Body.Channels.resize(1);
    EXPECT_NO_THROW(page->Refresh());
    EXPECT_EQ("This channel is no longer in the data logger's settings.",
              Child<QLabel>(*page, Page::kNoAlarmText).text());
    EXPECT_TRUE(Child(*page, Page::kNoAlarmText).isVisible());
    for (int control : {Page::kUnitsList, Page::kMultiplierList, Page::kAlarmModeList, Page::kSensorButton,
                        Page::kFactoryButton})
        EXPECT_FALSE(Child(*page, control).isEnabled()) << control;
    Hooks().ExpectBox("Page 'Unknown parameter': the channel is no longer in the data logger's settings, so the page "
                      "cannot be applied. Close the sheet and open it again.",
                      QMessageBox::Critical);
    EXPECT_FALSE(page->OnApply());
    EXPECT_EQ(1u, m_profile.Body.Channels.size());
}

TEST_F(ChannelPageTest, TheMultiLevelOrderIsCheckedOnlyInThatMode)
{
    // All-zero levels pass in min/max mode because levels are checked only in multi-level mode.
    // After switching to that mode, apply refuses them.
    Stored().Levels = {0, 0, 0, 0, 0};
    auto page = MakePage();
    EXPECT_TRUE(page->OnApply());
    Choose(Child<QComboBox>(*page, Page::kAlarmModeList), 2u);
    Hooks().ExpectBox("The lower limit of the zone number 2 must be less than the upper.", QMessageBox::Critical);
    EXPECT_FALSE(page->OnApply());
}

// The multi-level panel alone, over a channel copy of its own.
class MultizonePanelTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        m_channel = SampleChannel(0x1A00);
        // The parent is shown at a fixed size so shown panels report real visibility.
        m_parent.resize(470, 228);
        m_parent.show();
    }
    std::unique_ptr<Multizone> MakePanel()
    {
        // The panel edits m_channel directly. Save's result and the stored fields are checked on
        // that copy.
        auto panel = std::make_unique<Multizone>(&m_channel, QStringLiteral("°C"), QStringLiteral("Cold room"),
                                                 &m_parent);
        panel->show();
        return panel;
    }
    static QCheckBox& Box(QWidget& panel, int number) { return Child<QCheckBox>(panel, number); }
    static void SetBox(QWidget& panel, int number, bool on)
    {
        // click() toggles the box and runs the panel's handlers, so it is clicked only when the
        // state differs.
        if (Box(panel, number).isChecked() != on)
            Box(panel, number).click();
    }
    // Limits are numbered 1 to 5 over consecutive edits from kLimitEditFirst.
    static QLineEdit& Limit(QWidget& panel, int limit) { return Child<QLineEdit>(panel, Multizone::kLimitEditFirst + limit - 1); }
    static void SetLimits(QWidget& panel, const std::array<const char*, 5>& limits)
    {
        for (int i = 0; i < 5; ++i)
            Limit(panel, i + 1).setText(limits[static_cast<std::size_t>(i)]);
    }
    // Whether the delay edit of a zone's row (rows 1, 2, 3, 5, 6) is hidden.
    static bool RowHidden(QWidget& panel, int row)
    {
        // Row 4 has no zone, so rows 1 to 3 map to zones 0 to 2 and rows 5 and 6 to zones 3 and 4.
        // Example: row 5 gives zone 3.
        const int zone = row < 4 ? row - 1 : row - 2;
        return Child(panel, Multizone::kDelayEditFirst + zone).isHidden();
    }

    QWidget m_parent;
    CDeviceChannelSettings m_channel;
};

TEST_F(MultizonePanelTest, ShowsSixRowsWithTheStoredZones)
{
    auto panel = MakePanel();
    // Rows are labelled "1:" to "6:".
    for (int row = 0; row < Multizone::kRows; ++row)
        EXPECT_EQ(QString::number(row + 1) + ":", Child<QLineEdit>(*panel, Multizone::kRowLabelFirst + row).text());
    EXPECT_EQ("No Alarm", Child<QLabel>(*panel, Multizone::kNoAlarmText).text());
    // Limit 4 shows Levels[3], 10. Zone 0's 60 s appears as 1 minute and zone 2's 86400 s as 1
    // day. Zone 1 has type 1, and zone 4 has 5 violations.
    EXPECT_EQ("10", Limit(*panel, 4).text());
    EXPECT_EQ("1", Child<QLineEdit>(*panel, Multizone::kDelayEditFirst).text());
    EXPECT_EQ("Minutes", Child<QComboBox>(*panel, Multizone::kDelayUnitFirst).currentText());
    EXPECT_EQ("1", Child<QLineEdit>(*panel, Multizone::kDelayEditFirst + 2).text());
    EXPECT_EQ("Days", Child<QComboBox>(*panel, Multizone::kDelayUnitFirst + 2).currentText());
    EXPECT_EQ("For each violation", Child<QComboBox>(*panel, Multizone::kDelayTypeFirst + 1).currentText());
    EXPECT_EQ("5", Child<QLineEdit>(*panel, Multizone::kViolationEdits[4]).text());
}

TEST_F(MultizonePanelTest, LimitsAreTestedAgainstTheLimitsInUseAboveThem)
{
    struct Case {
        const char* name;
        bool zone1, zone2, zone6, coupled;
        std::array<const char*, 5> limits;
        // The expected refusal is a resource string id, loaded for the box text.
        std::uint32_t refusal;    // 0: accepted
    };
    // Traced examples: with coupling, limit 5 at 29 under limit 1 at 30 passes, and 30 is refused.
    // In "equal limits are refused", 10 against 10 is refused, so each limit must be strictly
    // below the one above it.
    const Case cases[] = {
        // Outer zones off, no coupling: only limits 3 and 4 count.
        {"outer off, free 1 2 5", false, false, false, false, {"0", "100", "10", "5", "1000"}, 0},
        {"outer off, limit 3 at the top bound", false, false, false, false, {"0", "0", "1e14", "5", "0"}, 40233},
        {"outer off, limit 4 above limit 3", false, false, false, false, {"0", "0", "10", "11", "0"}, 40234},
        {"equal limits are refused", false, false, false, false, {"0", "0", "10", "10", "0"}, 40234},
        // Coupled: limits 3 and 4 are neither tested nor a bound.
        {"coupled, 3 and 4 free", false, true, true, true, {"0", "20", "90", "95", "10"}, 0},
        {"coupled, 5 against 2", true, true, true, true, {"30", "20", "0", "0", "20"}, 40235},
        {"coupled, 5 against 1", true, false, true, true, {"30", "50", "0", "0", "29"}, 0},
        {"coupled, 5 against 1, refused", true, false, true, true, {"30", "50", "0", "0", "30"}, 40235},
        {"coupled, 5 against the top bound", false, false, true, true, {"0", "0", "0", "0", "1e15"}, 40235},
        {"zone 2 against zone 1", true, true, false, false, {"30", "30", "10", "5", "0"}, 40232},
        {"limit 3 against limit 2", false, true, false, false, {"0", "20", "20", "5", "0"}, 40233},
        {"all zones in order", true, true, true, false, {"50", "40", "30", "10", "0"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = MakePanel();
        // Coupling first: ticking it with no outer zone would tick zones 2 and 6.
        SetBox(*panel, Multizone::kZone1Check, true);
        SetBox(*panel, Multizone::kCoupledCheck, c.coupled);
        SetBox(*panel, Multizone::kZone2Check, c.zone2);
        SetBox(*panel, Multizone::kZone6Check, c.zone6);
        SetBox(*panel, Multizone::kZone1Check, c.zone1);
        // The coupling must have held through the zone clicks that followed it.
        ASSERT_EQ(c.coupled, Box(*panel, Multizone::kCoupledCheck).isChecked());
        SetLimits(*panel, c.limits);
        // Each case announces its refusal box before Save or expects none. VerifyAllUsed then
        // catches a box that was expected but not shown.
        if (c.refusal != 0) {
            Hooks().ExpectBox(QString::fromStdWString(LoadResourceString(c.refusal)), QMessageBox::Critical);
            EXPECT_FALSE(panel->Save());
        } else {
            EXPECT_TRUE(panel->Save());
        }
        Hooks().VerifyAllUsed();
    }
}

TEST_F(MultizonePanelTest, CouplingAndTheOuterZonesSwitchEachOther)
{
    // With all zones off, rows 1, 2 and 6 are hidden while row 3 stays shown.
    m_channel.ZoneEnabled = {false, false, false};
    auto panel = MakePanel();
    for (int row : {1, 2, 6})
        EXPECT_TRUE(RowHidden(*panel, row)) << row;
    EXPECT_FALSE(RowHidden(*panel, 3));

    // Coupling needs an outer zone: rows 2 and 6 come on with it.
    Box(*panel, Multizone::kCoupledCheck).click();
    // Zones 2 and 6 come on with the coupling, and zone 1 stays off. Rows 3 and 5 and limits 3 and
    // 4 hide.
    EXPECT_TRUE(Box(*panel, Multizone::kZone2Check).isChecked());
    EXPECT_TRUE(Box(*panel, Multizone::kZone6Check).isChecked());
    EXPECT_FALSE(Box(*panel, Multizone::kZone1Check).isChecked());
    for (int row : {3, 5})
        EXPECT_TRUE(RowHidden(*panel, row)) << row;
    for (int limit : {3, 4})
        EXPECT_TRUE(Limit(*panel, limit).isHidden()) << limit;
    for (int row : {2, 6})
        EXPECT_FALSE(RowHidden(*panel, row)) << row;

    // Clearing the last outer zone ends the coupling.
    Box(*panel, Multizone::kZone2Check).click();
    EXPECT_TRUE(Box(*panel, Multizone::kCoupledCheck).isChecked());
    Box(*panel, Multizone::kZone6Check).click();
    EXPECT_FALSE(Box(*panel, Multizone::kCoupledCheck).isChecked());
    for (int row : {3, 5})
        EXPECT_FALSE(RowHidden(*panel, row)) << row;
    EXPECT_TRUE(RowHidden(*panel, 6));
}

TEST_F(MultizonePanelTest, ARefusedLimitKeepsTheFlagsAndTheLimitsBeforeIt)
{
    auto panel = MakePanel();
    SetBox(*panel, Multizone::kZone1Check, false);
    // Zone 1 is off, and limit 3 (65) is not below limit 2 (60), so the zone 3 box follows.
    SetLimits(*panel, {"70", "60", "65", "1", "-1"});
    Child<QLineEdit>(*panel, Multizone::kDelayEditFirst).setText("5");
    Hooks().ExpectBox("The lower limit of the zone number 3 must be less than the upper.", QMessageBox::Critical);
    EXPECT_FALSE(panel->Save());
    // The flags and limits 1 and 2 are stored before the refusal. Limits 3 to 5 keep 30, 10, 0,
    // and zone 0's delay keeps 60 rather than the typed 5.
    EXPECT_EQ((std::array<bool, 3>{false, true, true}), m_channel.ZoneEnabled);
    // Limit 1 is hidden with its row and still read.
    EXPECT_EQ((std::array<float, 5>{70, 60, 30, 10, 0}), m_channel.Levels);
    EXPECT_EQ(60u, m_channel.Zones[0].Delay);
}

TEST_F(MultizonePanelTest, DelaysTypesAndCountsAreStoredAndOverflowsRefused)
{
    auto panel = MakePanel();
    // 90 in unit index 1 is stored as 5400 s, which is 90 × 60. Type index 0 and 255 violations
    // are stored as well.
    Child<QLineEdit>(*panel, Multizone::kDelayEditFirst + 3).setText("90");
    Child<QComboBox>(*panel, Multizone::kDelayUnitFirst + 3).setCurrentIndex(1);
    Child<QComboBox>(*panel, Multizone::kDelayTypeFirst + 3).setCurrentIndex(0);
    Child<QLineEdit>(*panel, Multizone::kViolationEdits[3]).setText("255");
    ASSERT_TRUE(panel->Save());
    EXPECT_EQ((CDeviceChannelSettings::AlarmZone{5400, 0, 255}), m_channel.Zones[3]);

    const auto stored = m_channel.Zones;
    // 50000 in unit index 3 exceeds the 49710 days the box names.
    Child<QLineEdit>(*panel, Multizone::kDelayEditFirst + 1).setText("50000");
    Child<QComboBox>(*panel, Multizone::kDelayUnitFirst + 1).setCurrentIndex(3);
    Hooks().ExpectBox("Page 'Cold room', zone 2: the delay is too long. The largest value is 4294967295 seconds "
                      "(49710 days).",
                      QMessageBox::Critical);
    EXPECT_FALSE(panel->Save());
    Hooks().VerifyAllUsed();
    Child<QLineEdit>(*panel, Multizone::kDelayEditFirst + 1).setText("1");
    // With the delay set back to 1, 300 violations exceed 255. After both refusals the zones equal
    // the copy taken after the first save.
    Child<QLineEdit>(*panel, Multizone::kViolationEdits[4]).setText("300");
    Hooks().ExpectBox("Page 'Cold room', zone 6: the number of violations cannot exceed 255.", QMessageBox::Critical);
    EXPECT_FALSE(panel->Save());
    EXPECT_EQ(stored, m_channel.Zones);
}

}  // namespace
