// A label written to the current logger reaches the report's header and the archive toolbar at once, through the
// synchronisation that follows the write, as the logger settings sheet runs it.
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CToolbarView.h"
#include "comm/CDevMap.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "reports/CReport.h"
#include "reports/CReportBand.h"
#include "reports/CReportBandItemBase.h"
#include "reports/CReportView.h"
#include "reports/RegisterReportOpeners.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/emulator/CEmuSettingsLogger.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace exchange_test;

// Address of the emulated logger, shared by the device placed on the line in SetUp and the one
// MakeDevice builds in the test.
constexpr std::uint8_t kAddress = 7;

class ReportLabelChangeTest : public CApplicationFixture
{
protected:
    // After the application starts, connects and logs in as root, a device map for EMULOGGER 1.00
    // is saved to the program's DevMaps folder, and a settings logger with the same identity is
    // put on the emulated line.
    void SetUp() override
    {
        RegisterReportOpeners();
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        ASSERT_TRUE(LogInAs(L"root"));
        CDevMap map("EMULOGGER", "1.00");
        AddVar(map, "Label", 0, 20, 0x100, 0xFFFF);
        AddVar(map, "T", 6, 1, 0x1000, 0xFFFF);
        const std::filesystem::path folder = ProgramFolder() / "DevMaps";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(map.SaveToFolder(folder.wstring(), L""));
        m_line.emulator.AddDevice(std::make_unique<CEmuSettingsLogger>(kAddress, Identity("EMULOGGER", "1.00", 1), 0,
                                                                       0x0400, 0x10,
                                                                       settings_test::BuildImage(1, 1, 3).bytes));
    }
    // Installing an empty maker leaves no report maker behind for later tests.
    void TearDown() override { CDocumentReport::InstallMaker({}); }

    CKelvaroDoc& Document() { return *App().GetCurrentDocument(); }

    // The caption of the report header's memo `name`.
    std::wstring HeaderText(CReportView& view, const std::wstring& name)
    {
        for (const auto& item : view.Report()->GetBand(CReport::kReportHeader).GetItems()) {
            if (item->m_name == name)
                return item->m_caption;
        }
        // A missing memo returns a readable marker, so a failed comparison names the memo instead
        // of showing an empty text.
        return L"(no " + name + L")";
    }

    EmulatedLine m_line;
};

}

TEST_F(ReportLabelChangeTest, AWrittenLabelReachesTheHeaderAndTheArchiveToolbarAtOnce)
{
    // The device starts with serial SN-5 and a first label, and is read and synchronised so that
    // it gets the database device the views show.
    auto detected = MakeDevice(m_line.Path(), kAddress);
    detected->SetSerialNumber(L"SN-5");
    detected->SetLabel(L"Склад");
    CDetectedDevice* connected = Document().AddConnected(std::move(detected), false);
    ASSERT_TRUE(CDeviceExchangeService().ReadSettings(*connected));
    ASSERT_TRUE(CDeviceSynchronizeTool().Synchronize(connected));
    CDevice* device = connected->m_device;
    ASSERT_NE(nullptr, device);

    CReportView view(&Document());
    CToolbarView toolbar(&Document());
    view.InitialUpdate();
    toolbar.InitialUpdate();
    Document().SetCurrentDevice(device);
    Document().UpdateAllViews(CUpdateHint(CDocumentServices::kHintCurrentDataReset, device));
    // Before the write, both the header memo and the toolbar show the first label.
    ASSERT_EQ(L"Склад", HeaderText(view, L"Memo_LabelItem"));
    ASSERT_EQ(QStringLiteral("Склад"), toolbar.LabelEdit().text());
    // One archive record within the period gives the report data that must survive the label
    // change.
    view.BeginPeriod(1'780'261'200, 1'780'261'200 + 3600);
    CDBArchRecord value;
    value.m_paramId = device->m_logic.front().m_id;
    value.m_dateTime = 1'780'261'200;
    view.Report()->AddArchRecord(value);
    view.EndPeriod();

    // What the label command of the settings sheet does: write, then synchronise with the database.
    Hooks().ExpectBox(QStringLiteral("Task 'Write label' completed successfully."), QMessageBox::Information);
    // The write's completion box is the one expected above; the synchronisation after it is the
    // step that brings the new label to the open report and toolbar.
    ASSERT_TRUE(CDeviceExchangeService().WriteLabel(*connected, L"Fridge 2"));
    ASSERT_TRUE(CDeviceSynchronizeTool().Synchronize(connected));

    EXPECT_EQ(L"Fridge 2", HeaderText(view, L"Memo_LabelItem"));
    EXPECT_EQ(L"SN-5", HeaderText(view, L"Memo_SerialItem"));
    EXPECT_EQ(QStringLiteral("Fridge 2"), toolbar.LabelEdit().text());
    EXPECT_EQ(QStringLiteral("SN-5"), toolbar.SerialNoEdit().text());
    // Only the label changes: the serial, the loaded row and the single page stay.
    EXPECT_EQ(1u, view.Report()->GetRows().GetCount()) << "the loaded data stays";
    EXPECT_EQ(1, view.PageCount());
}
