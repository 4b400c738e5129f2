// The physical-index dialog against the emulated general logger over a pseudo-terminal.
#include "settingsui/CDialogLoggerPhisicalChannelIndexes.h"

#include "app/shell/CShellHooks.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "grid/CDGEdit.h"
#include "grid/CDGGrid.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/emulatedloggers/tests/EmulatedLoggersSupport.h"

#include <QGroupBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The information box text that every successful write is expected to show.
const QString kWritten = QStringLiteral("Task 'Write settings' completed successfully.");

// Only the general logger's channel count is set; every other option keeps its default.
CEmulatedLoggers::Options Logger(std::uint8_t channels)
{
    CEmulatedLoggers::Options options;
    options.general.channels = channels;
    return options;
}

// Each test builds its own emulators through Connect, so the channel count can differ from test to
// test.
class PhisicalChannelIndexesDialogTest : public CApplicationFixture
{
protected:
    // The general logger of `channels` channels, found and its settings read.
    void Connect(std::uint8_t channels)
    {
        m_loggers = std::make_unique<CEmulatedLoggers>(Logger(channels));
        m_loggers->WriteProgramFolder(ProgramFolder());
        auto found = emulated_test::Search({m_loggers->GeneralPort()});
        ASSERT_EQ(1u, found.size());
        m_device = std::move(found[0]);
        ASSERT_TRUE(CDeviceExchangeService().ReadSettings(*m_device));
        // The profile read from the logger must report the channel count the emulator was built
        // with.
        ASSERT_EQ(channels, m_device->GetProfile()->Header.ChannelCount);
    }

    // Reads the indexes from the device's profile in memory. This shows what was last read from or
    // written to the logger, not the emulator's state directly.
    std::vector<std::uint8_t> LoggerIndexes(CDetectedDevice& device)
    {
        std::vector<std::uint8_t> indexes;
        const CDeviceProfile& profile = *device.GetProfile();
        for (std::size_t i = 0; i < profile.Header.ChannelCount; ++i)
            indexes.push_back(profile.Body.Channels[i].PhysicalChannel);
        return indexes;
    }

    // Comparing this count before and after an action proves whether anything was sent to the
    // logger.
    std::size_t Requests() { return m_loggers->GeneralEmulator().RequestCount(); }

    // Counts only the writes to the apply command's address, so several settings writes for one
    // save still count as one.
    std::size_t AppliedWrites()
    {
        return m_loggers->WithGeneral([](CEmuCompleteLogger& logger) {
            const auto& writes = logger.SettingsPart().Writes();
            return static_cast<std::size_t>(std::count_if(writes.begin(), writes.end(), [](const auto& write) {
                return write.address == CEmuSettingsLogger::kApplyWriteCommand;
            }));
        });
    }

    // The dialog is made active so the clicks and keys that follow reach its widgets.
    static void Show(QDialog& dialog)
    {
        dialog.show();
        dialog.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    }

    // Double-clicks the row's cell and types the index with Enter, as an operator does.
    static void TypeIndex(CDialogLoggerPhisicalChannelIndexes& dialog, std::int32_t row, const char* index)
    {
        MyDgPhisicalChannelIndex& grid = dialog.Grid();
        DGRect cell;
        // GetCellRect returns 0 on success. Column 0 holds the physical index of each row.
        ASSERT_EQ(0, grid.GetCellRect(0, row, &cell));
        const QPoint centre = cell.ToQRect().center();
        // A single click comes before the double click, as from a real mouse. The double click
        // must open the editor on that same row.
        QTest::mouseClick(grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_TRUE(grid.IsEditing());
        ASSERT_EQ(row, grid.GetEditRow());
        QTest::keyClicks(grid.GetEditor(), index);
        // Return commits the typed text into the grid's entries. The logger is not touched until
        // OK is pressed.
        QTest::keyClick(grid.GetEditor(), Qt::Key_Return);
        // Enter went on to the next row: leave it as it is.
        if (grid.IsEditing())
            QTest::keyClick(grid.GetEditor(), Qt::Key_Escape);
    }

    static void PressOk(QDialog& dialog)
    {
        QTest::mouseClick(FindByNumber<QPushButton>(dialog, 1), Qt::LeftButton);
    }

    // Created by Connect. The dialog gets only a raw pointer to the device, which the test keeps
    // alive in m_device.
    std::unique_ptr<CEmulatedLoggers> m_loggers;
    std::unique_ptr<CDetectedDevice> m_device;
};

}

TEST_F(PhisicalChannelIndexesDialogTest, ARepeatedIndexIsNamedAndNothingIsWritten)
{
    Connect(3);
    CDialogLoggerPhisicalChannelIndexes dialog(m_device.get());
    Show(dialog);
    ASSERT_EQ(3, dialog.Grid().GetRowCount());
    // A fresh logger's physical indexes equal the row numbers.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 2}), dialog.Grid().m_physicalIndexes);
    TypeIndex(dialog, 2, "1");
    // The third row now repeats index 1. Only the grid holds this value; the profile still has the
    // old one.
    ASSERT_EQ((std::vector<std::uint32_t>{0, 1, 1}), dialog.Grid().m_physicalIndexes);

    const std::size_t requests = Requests();
    Hooks().ExpectBox(QStringLiteral("Duplicate index detected: 1"), QMessageBox::Critical);
    PressOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    // No request reached the emulator, and the profile still has its old indexes.
    EXPECT_EQ(requests, Requests());
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2}), LoggerIndexes(*m_device));
}

// Typing 1 into row 1 leaves every index as it was, so OK accepts without sending a single
// request.
TEST_F(PhisicalChannelIndexesDialogTest, UnchangedIndexesCloseWithoutAnyLoggerOperation)
{
    Connect(4);
    CDialogLoggerPhisicalChannelIndexes dialog(m_device.get());
    Show(dialog);
    // Typed again as they were.
    TypeIndex(dialog, 1, "1");
    const std::size_t requests = Requests();
    PressOk(dialog);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(requests, Requests());
}

TEST_F(PhisicalChannelIndexesDialogTest, AChangeIsWrittenOnceAndReadBack)
{
    Connect(4);
    CDialogLoggerPhisicalChannelIndexes dialog(m_device.get());
    Show(dialog);
    // Rows 0 and 3 change, giving {7, 1, 2, 0}.
    TypeIndex(dialog, 0, "7");
    TypeIndex(dialog, 3, "0");
    Hooks().ExpectBox(kWritten, QMessageBox::Information);
    PressOk(dialog);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    // Two changed rows still cause only one apply command.
    EXPECT_EQ(1u, AppliedWrites());
    EXPECT_EQ((std::vector<std::uint8_t>{7, 1, 2, 0}), LoggerIndexes(*m_device));

    // Another search finds the logger holding the new indexes.
    auto again = emulated_test::Search({m_loggers->GeneralPort()});
    ASSERT_EQ(1u, again.size());
    // A freshly found device reads its settings from the emulator, which shows that the new
    // indexes were stored there, not only in the profile.
    ASSERT_TRUE(CDeviceExchangeService().ReadSettings(*again[0]));
    EXPECT_EQ((std::vector<std::uint8_t>{7, 1, 2, 0}), LoggerIndexes(*again[0]));
    // The emulator received no request it did not expect during the whole exchange.
    EXPECT_TRUE(m_loggers->GeneralEmulator().Unexpected().empty());
}

TEST_F(PhisicalChannelIndexesDialogTest, AFailedWriteKeepsTheDialogOpenWithTheEntries)
{
    Connect(4);
    CDialogLoggerPhisicalChannelIndexes dialog(m_device.get());
    Show(dialog);
    TypeIndex(dialog, 2, "9");
    // The fault stays until ClearFaults, so every reply fails its checksum and the start of the
    // write goes unconfirmed.
    m_loggers->GeneralEmulator().SetPersistentFault(CEmuFault::CorruptChecksum());
    Hooks().ExpectBox(QStringLiteral("Execution of the task 'Write settings' has failed: Command of beginning "
                                     "writing settings is not confirmed: No response."),
                      QMessageBox::Critical);
    PressOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    // The grid keeps the entry that was typed, while the profile and the emulator are left as they
    // were.
    EXPECT_EQ((std::vector<std::uint32_t>{0, 1, 9, 3}), dialog.Grid().m_physicalIndexes);
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 2, 3}), LoggerIndexes(*m_device));
    EXPECT_EQ(0u, AppliedWrites());

    // Once the logger answers again, the same entries are written.
    m_loggers->GeneralEmulator().ClearFaults();
    Hooks().ExpectBox(kWritten, QMessageBox::Information);
    // The same entries, still in the grid, are written on the second OK.
    PressOk(dialog);
    EXPECT_EQ(QDialog::Accepted, dialog.result());
    EXPECT_EQ((std::vector<std::uint8_t>{0, 1, 9, 3}), LoggerIndexes(*m_device));
}

TEST_F(PhisicalChannelIndexesDialogTest, AnEntryTheGridRefusedIsNeverConfirmed)
{
    Connect(4);
    CDialogLoggerPhisicalChannelIndexes dialog(m_device.get());
    Show(dialog);
    MyDgPhisicalChannelIndex& grid = dialog.Grid();
    // The editor opens directly on row 1 of column 0, and StartEdit returns 0 on success.
    ASSERT_EQ(0, grid.StartEdit(0, 1, 0));
    // 300 is outside the range 0 to 255 that the grid accepts.
    QTest::keyClicks(grid.GetEditor(), "300");
    const std::size_t requests = Requests();
    // The click on OK takes the focus from the editor, which refuses the entry and keeps it.
    Hooks().ExpectBox(QStringLiteral("The physical channel index must be a whole number from 0 to 255."),
                      QMessageBox::Warning);
    PressOk(dialog);
    EXPECT_TRUE(dialog.isVisible());
    // The editor stays open on the refused text, so row 1 keeps its old index 1 and OK writes
    // nothing.
    EXPECT_TRUE(grid.IsEditing());
    EXPECT_EQ(1u, grid.m_physicalIndexes[1]);
    EXPECT_EQ(requests, Requests());
}

TEST_F(PhisicalChannelIndexesDialogTest, AFourChannelLoggerAsANewUserSeesIt)
{
    Connect(4);
    CDialogLoggerPhisicalChannelIndexes dialog(m_device.get());
    // The hook runs while ExecDialog shows the dialog, so the grid can be checked as the user sees
    // it.
    Hooks().ExpectDialog(CDialogLoggerPhisicalChannelIndexes::kDialogId, [&](QDialog& shown) {
        EXPECT_EQ("Phisical Channel Indexes", shown.windowTitle());
        MyDgPhisicalChannelIndex& grid = dialog.Grid();
        EXPECT_TRUE(grid.isVisible());
        QString corner;
        QString heading;
        // A column of -1 with a row of -1 gives the corner cell, and a row of -1 gives the heading
        // of column 0.
        grid.CopyCellText(-1, -1, &corner);
        grid.CopyCellText(0, -1, &heading);
        EXPECT_EQ("Logic Channel", corner);
        EXPECT_EQ("Phisical Channel", heading);
        EXPECT_EQ(4, grid.GetRowCount());
        ExpectNoMissingTexts(shown);

        shown.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&shown));
        DGRect cell;
        ASSERT_EQ(0, grid.GetCellRect(0, 2, &cell));
        const QPoint centre = cell.ToQRect().center();
        QTest::mouseClick(grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier, centre);
        QTest::mouseDClick(grid.GetCellArea(), Qt::LeftButton, Qt::NoModifier, centre);
        ASSERT_TRUE(grid.IsEditing());
        EXPECT_EQ(2, grid.GetEditRow());
        EXPECT_TRUE(grid.GetEditor()->isVisible());
        Screenshot(shown, QStringLiteral("settingsui/phisical-channel-indexes"));
        // Escape cancels the edit, so no index is changed.
        QTest::keyClick(grid.GetEditor(), Qt::Key_Escape);
    });
    EXPECT_EQ(QDialog::Rejected, CShellHooks::Current().ExecDialog(dialog));
}
