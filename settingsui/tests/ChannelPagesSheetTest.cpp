// The channel pages in the logger settings sheet, against the complete emulated general logger and the
// application's embedded database.
#include "settingsui/CDialogLoggerSettings.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel_MinMax.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel_Multizone.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/cuttexts/CutTexts.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include "app/shell/CDialogOpeners.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "devices/CUserInterface.h"
#include "testing/uifakes/CFakeDocument.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

using Sheet = CDialogLoggerSettings;
using Page = CPropertyPageLoggerSettingsChannel;
using MinMax = CPropertyPageLoggerSettingsChannel_MinMax;
using Multizone = CPropertyPageLoggerSettingsChannel_Multizone;

// The information box the tests expect after a successful settings write; each write is preceded
// by ExpectBox with this text, so a write that raises no box or a different box fails at
// VerifyAllUsed.
const char kWriteDone[] = "Task 'Write settings' completed successfully.";
// Number of tabs ahead of the channel pages (Logging, Start, Buttons, Report, as the first test
// checks), so channel n sits at tab index kFixedPages + n; with three channels the sheet has 7
// tabs.
constexpr int kFixedPages = 4;

// Options for the emulated loggers with the general logger reporting three channels; every test
// here relies on channels 0 to 2 existing.
CEmulatedLoggers::Options ThreeChannels()
{
    CEmulatedLoggers::Options options;
    options.general.channels = 3;
    return options;
}

class ChannelPagesSheetTest : public CApplicationFixture
{
protected:
    // Writes the folder, starts the application and installs its database and the fake document
    // before a synchronised general logger is obtained; a failed ASSERT here ends SetUp and gtest
    // then skips the test body.
    void SetUp() override
    {
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        Application().SetDatabase(App().GetDatabase());
        Application().SetDocument(&m_document);
        CUserInterface::SetApplication(&Application());
        m_device = emulated_test::SynchronisedLogger(m_loggers.GeneralPort());
        ASSERT_NE(nullptr, m_device);
        ASSERT_TRUE(CDeviceExchangeService().ReadTime(*m_device));
        // The first channel is processed by minimum and maximum.
        ChangeLogger([](CDeviceProfile& profile) { profile.Body.Channels[0].ProcessingMode = 1; });
    }

    // Destroys the sheet first, while the application's document and database are still set, then
    // clears the dialog openers and unhooks document and database so the next test starts from a
    // bare application.
    void TearDown() override
    {
        m_sheet.reset();
        CDialogOpeners::Clear();
        Application().SetDocument(nullptr);
        Application().SetDatabase(nullptr);
    }

    // Writes a changed copy of what the logger holds, as another program would.
    void ChangeLogger(const std::function<void(CDeviceProfile&)>& change)
    {
        // Reads and writes through a copy of the detected device, as another program would, rather
        // than through the device the sheet is built on.
        CDetectedDevice other(*m_device);
        ASSERT_TRUE(CDeviceExchangeService().ReadSettings(other));
        CDeviceProfile profile = *other.GetProfile();
        change(profile);
        // The box is expected before the write and checked after it, so a write that ends without
        // the completion message fails the caller.
        Hooks().ExpectBox(kWriteDone, QMessageBox::Information);
        ASSERT_TRUE(CDeviceExchangeService().WriteSettings(other, profile));
        Hooks().VerifyAllUsed();
    }
    // The header's count of channels in use, as the logger's firmware sets it.
    void SetChannelsInUse(std::uint8_t count)
    {
        // Patches the emulated logger's memory directly instead of writing through the exchange
        // service, so only this one byte changes, as when the firmware changes it.
        m_loggers.WithGeneral([count](CEmuCompleteLogger& logger) {
            const std::uint8_t bytes[1] = {count};
            logger.SettingsPart().Memory(0x12).Write(CEmuCompleteLogger::kImageBase + 4, bytes);
        });
    }
    // EXPECT instead of ASSERT because gtest's ASSERT cannot be used in a function returning a
    // value; a failed read is reported and whatever profile the copy holds is still returned.
    CDeviceProfile LoggerProfile()
    {
        CDetectedDevice other(*m_device);
        EXPECT_TRUE(CDeviceExchangeService().ReadSettings(other));
        return *other.GetProfile();
    }

    // Replaces any earlier sheet, builds one for m_device and runs its initialisation; it throws
    // rather than asserting so callers never go on to use a sheet that did not open.
    Sheet& OpenSheet()
    {
        m_sheet = std::make_unique<Sheet>(m_device.get());
        if (!m_sheet->OnInitDialog())
            throw std::runtime_error("the sheet did not open");
        m_sheet->show();
        return *m_sheet;
    }
    QTabWidget& Tabs() { return *FindByNumber<QTabWidget>(*m_sheet, Sheet::kTabs); }
    QStringList TabTexts()
    {
        QStringList texts;
        for (int i = 0; i < Tabs().count(); ++i)
            texts << Tabs().tabText(i);
        return texts;
    }
    Page& ChannelPage(int channel)
    {
        // qobject_cast gives null both for an index past the last tab and for a tab that is not a
        // channel page, and both cases throw.
        auto* page = qobject_cast<Page*>(Tabs().widget(kFixedPages + channel));
        if (page == nullptr)
            throw std::runtime_error("no channel page " + std::to_string(channel));
        return *page;
    }
    // Looks a descendant up by its numeric id and throws instead of returning null, so chained
    // calls on a missing control stop the test at once.
    template <typename T = QWidget>
    static T& Child(QWidget& root, int number)
    {
        T* child = FindByNumber<T>(root, number);
        if (child == nullptr)
            throw std::runtime_error("no child " + std::to_string(number));
        return *child;
    }
    // Clicks a sheet-level button through a real mouse event, so the button's own signal path runs
    // rather than a direct slot call.
    void Click(int number) { QTest::mouseClick(&Child<QPushButton>(*m_sheet, number), Qt::LeftButton); }
    // Chooses the list entry with that item data with the keyboard, as a user does.
    static void Choose(QComboBox& list, const QVariant& data)
    {
        // Steps with Up or Down from the current entry until the wanted one is current, so the
        // list emits its change signals as for a user; from index 0 to 2 it presses Down twice.
        // The ASSERT returns before the loop when the data is absent, where the loop could not
        // end.
        const int index = list.findData(data);
        ASSERT_GE(index, 0);
        list.setFocus();
        while (list.currentIndex() != index)
            QTest::keyClick(&list, index < list.currentIndex() ? Qt::Key_Up : Qt::Key_Down);
    }
    // The display texts the database gives the first three channels.
    QStringList ChannelCaptions()
    {
        // Builds the expected tab captions without the sheet: each channel's variable address and
        // array index are looked up in the device logic, and an id of 0 means no match and gives
        // the unknown text.
        QStringList captions;
        const CDeviceProfile& profile = *m_device->GetProfile();
        for (std::size_t i = 0; i < 3; ++i) {
            const CDeviceChannelSettings& channel = profile.Body.Channels[i];
            const CDeviceLogic logic =
                m_device->m_device->FindLogicByVariableAddress(channel.VariableAddress, channel.ArrayIndex);
            captions << (logic.m_id == 0 ? QStringLiteral("Unknown parameter")
                                         : QString::fromStdWString(logic.m_showText));
        }
        return captions;
    }

    // Constructed with the fixture, before SetUp runs, so the emulated loggers exist when SetUp
    // writes the program folder.
    CEmulatedLoggers m_loggers{ThreeChannels()};
    CFakeDocument m_document;
    std::unique_ptr<CDetectedDevice> m_device;
    std::unique_ptr<Sheet> m_sheet;
};

}  // namespace

// Checks that the database named every channel before comparing tabs, so the comparison cannot
// pass with all three pages showing the unknown caption.
TEST_F(ChannelPagesSheetTest, OneCaptionedPagePerChannelInUseFollowsTheFixedPages)
{
    OpenSheet();
    ASSERT_TRUE(m_device->m_device->m_logicLoaded);
    const QStringList captions = ChannelCaptions();
    EXPECT_FALSE(captions.contains("Unknown parameter")) << captions.join(", ").toStdString();
    EXPECT_EQ(QStringList({"Logging", "Start", "Buttons", "Report"}) + captions, TabTexts());
    ExpectNoMissingTexts(*m_sheet);
}

// Reading the count back as 0 before the sheet opens proves the memory patch reached the settings
// the sheet will read.
TEST_F(ChannelPagesSheetTest, ALoggerWithNoChannelInUseShowsOnlyTheFixedPages)
{
    SetChannelsInUse(0);
    ASSERT_EQ(0, LoggerProfile().Header.ChannelCount);
    OpenSheet();
    EXPECT_EQ(QStringList({"Logging", "Start", "Buttons", "Report"}), TabTexts());
}

// A second read does not rebuild the tabs: the page for channel 2 stays, its controls are disabled
// and a note says why; raising the count back to 3 re-enables it, still with seven tabs.
TEST_F(ChannelPagesSheetTest, AReadThatChangesTheChannelsInUseKeepsThePagesAndMarksTheUnusedOne)
{
    OpenSheet();
    ASSERT_EQ(kFixedPages + 3, Tabs().count());
    SetChannelsInUse(2);
    Click(Sheet::kReadButton);
    EXPECT_EQ(kFixedPages + 3, Tabs().count());
    EXPECT_EQ("This channel is not in use in the settings read last.",
              Child<QLabel>(ChannelPage(2), Page::kNoAlarmText).text());
    EXPECT_FALSE(Child(ChannelPage(2), Page::kUnitsList).isEnabled());
    EXPECT_TRUE(Child(ChannelPage(1), Page::kUnitsList).isEnabled());

    SetChannelsInUse(3);
    Click(Sheet::kReadButton);
    EXPECT_EQ(kFixedPages + 3, Tabs().count());
    EXPECT_TRUE(Child(ChannelPage(2), Page::kUnitsList).isEnabled());
}

// The value is typed with a decimal comma, so "-12,5" must reach the logger as -12.5; channel 1 is
// compared with the profile read at start to show the untouched channel is written back unchanged.
TEST_F(ChannelPagesSheetTest, ApplyingAChangedLowerLimitWritesItToTheLogger)
{
    OpenSheet();
    Tabs().setCurrentIndex(kFixedPages);
    auto& lower = Child<QLineEdit>(ChannelPage(0), MinMax::kLowerLimitEdit);
    lower.selectAll();
    QTest::keyClicks(&lower, "-12,5");
    Hooks().ExpectBox(kWriteDone, QMessageBox::Information);
    Click(Sheet::kApplyButton);
    Hooks().VerifyAllUsed();
    const CDeviceProfile written = LoggerProfile();
    EXPECT_EQ(-12.5f, written.Body.Channels[0].LowLimit);
    EXPECT_EQ(m_device->GetProfile()->Body.Channels[1], written.Body.Channels[1]);
}

// Saves the sheet's profile to a file, edits the upper limit without applying, then loads that
// file; with the factory-settings question answered No, both the edit and the sheet's profile show
// the saved 33 again.
TEST_F(ChannelPagesSheetTest, AProfileLoadRefreshesThePagesAndDropsUnappliedEdits)
{
    // Set in the logger before the sheet opens, so the page and the saved file both start from 33.
    ChangeLogger([](CDeviceProfile& profile) { profile.Body.Channels[0].HighLimit = 33; });
    OpenSheet();
    const QString path = QString::fromStdString((ProgramFolder() / "Profile" / "channels.pzf").string());
    Hooks().ExpectFileName(path);
    Hooks().ExpectBox("Data Logger profile saved to file '" + path + "' successfully.", QMessageBox::Information);
    Click(Sheet::kSaveButton);
    Hooks().VerifyAllUsed();

    auto& upper = Child<QLineEdit>(ChannelPage(0), MinMax::kUpperLimitEdit);
    ASSERT_EQ("33", upper.text());
    upper.setText("77");
    Hooks().ExpectFileName(path);
    Hooks().ExpectBox("Load factory settings?", QMessageBox::Question, QMessageBox::No);
    Click(Sheet::kLoadButton);
    Hooks().VerifyAllUsed();
    EXPECT_EQ("33", upper.text());
    EXPECT_EQ(33.0f, m_sheet->GetProfile().Body.Channels[0].HighLimit);
}

// Finds the first channel that supports the multi-level mode, switches it to that mode with the
// keyboard and checks at the sheet's minimum size that each row label, the last violation edit and
// the coupled check lie inside the page; switching back must hide that panel and show the minimum
// and maximum one with the channel's unit.
TEST_F(ChannelPagesSheetTest, AsANewUserSeesItBothPanelsShowTheirFieldsAtTheSheetsMinimumSize)
{
    OpenSheet();
    m_sheet->resize(m_sheet->minimumSize());
    int channel = 0;
    while (channel < 3 && !m_device->GetProfile()->Body.Channels[static_cast<std::size_t>(channel)].MultiLevelSupported)
        ++channel;
    ASSERT_LT(channel, 3) << "an emulated channel offers the multi-level mode";
    Tabs().setCurrentIndex(kFixedPages + channel);
    Page& page = ChannelPage(channel);

    auto& modes = Child<QComboBox>(page, Page::kAlarmModeList);
    ASSERT_TRUE(modes.isEnabled());
    ASSERT_EQ(3, modes.count());
    // After item data 2 the multi-level panel must be visible; item data 1 below brings back the
    // minimum and maximum panel.
    Choose(modes, 2u);
    auto& multizone = Child(page, Multizone::kPanelId);
    ASSERT_TRUE(multizone.isVisible());
    // The page rectangle in its own coordinates; each child's top-left corner is mapped into page
    // coordinates so a field cut off by the page edge fails the containment check.
    const QRect area = page.rect();
    for (int row = 0; row < Multizone::kRows; ++row) {
        auto& label = Child<QLineEdit>(multizone, Multizone::kRowLabelFirst + row);
        EXPECT_EQ(QString::number(row + 1) + ":", label.text());
        EXPECT_TRUE(label.isVisible());
        EXPECT_TRUE(area.contains(QRect(label.mapTo(&page, QPoint()), label.size()))) << row;
    }
    auto& noAlarm = Child<QLabel>(multizone, Multizone::kNoAlarmText);
    EXPECT_EQ("No Alarm", noAlarm.text());
    auto& lastViolations = Child(multizone, Multizone::kViolationEdits[4]);
    EXPECT_TRUE(area.contains(QRect(lastViolations.mapTo(&page, QPoint()), lastViolations.size())));
    auto& coupled = Child(multizone, Multizone::kCoupledCheck);
    EXPECT_TRUE(area.contains(QRect(coupled.mapTo(&page, QPoint()), coupled.size())));
    ExpectNoMissingTexts(*m_sheet);
    Screenshot(*m_sheet, "channel-page-multilevel");
    EXPECT_TRUE(TextsFit(*m_sheet));

    Choose(modes, 1u);
    auto& minMax = Child(page, MinMax::kPanelId);
    ASSERT_TRUE(minMax.isVisible());
    EXPECT_FALSE(multizone.isVisible());
    EXPECT_EQ(page.GetChannelUnitSymbol(), Child<QLabel>(minMax, MinMax::kUpperUnit).text());
    EXPECT_FALSE(page.GetChannelUnitSymbol().isEmpty());
    EXPECT_TRUE(Child(minMax, MinMax::kLowerLimitEdit).isVisible());
    Screenshot(*m_sheet, "channel-page-minmax");
    EXPECT_TRUE(TextsFit(*m_sheet));
}
