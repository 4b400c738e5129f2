// The document under the application object: a logger synchronised into it and deleted from it as the user sees it.
#include "app/document/CKelvaroDoc.h"

#include "comm/CDevMap.h"
#include "database/CDBEventRecord.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "testing/appfixture/CApplicationFixture.h"
#include "testing/emulator/CEmuSettingsLogger.h"

#include <QMessageBox>

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <vector>

namespace {

using namespace exchange_test;

// The same address goes to the emulated logger in SetUp and to the detected device in
// ConnectLogger, so the settings exchange reaches the emulator.
constexpr std::uint8_t kAddress = 7;
const std::wstring kSerialNo = L"SN-5";
// Synchronisation must create a label with this text; both tests find it again through
// FindLabelByText.
const std::wstring kLabel = L"Склад";

// Records the hint numbers and the objects they carried.
class HintLog
{
public:
    // Only hints emitted after construction are recorded, which is why each test builds its log
    // only after connecting the logger.
    explicit HintLog(CKelvaroDoc& document)
    {
        // With m_context as the receiver, the connection ends when the HintLog is destroyed, so
        // the lambda capturing this never runs on a dead object.
        QObject::connect(&document, &CKelvaroDoc::UpdateHint, &m_context, [this](const CUpdateHint& hint) {
            numbers.push_back(hint.Number());
            devices.push_back(hint.Device());
        });
    }

    // Parallel to devices: entry i of both vectors comes from the same hint.
    std::vector<std::uint32_t> numbers;
    std::vector<CDevice*> devices;

private:
    QObject m_context;
};

class DocumentAppTest : public CApplicationFixture
{
protected:
    void SetUp() override
    {
        StartApplication();
        // Document() dereferences the current document without a check, so these asserts stop the
        // test before a null can reach it.
        ASSERT_TRUE(App().IsConnected());
        ASSERT_NE(nullptr, App().GetCurrentDocument());
        // A failed ASSERT inside WriteDeviceMap only returns from that helper; this line turns it
        // into a stop of SetUp.
        ASSERT_NO_FATAL_FAILURE(WriteDeviceMap());
        // The emulator's identity uses the same name and version strings as the map written just
        // before.
        auto logger = std::make_unique<CEmuSettingsLogger>(kAddress, Identity("EMULOGGER", "1.00", 1), 0, 0x0400,
                                                           0x10, settings_test::BuildImage(1, 1, 3).bytes);
        m_line.emulator.AddDevice(std::move(logger));
    }

    CKelvaroDoc& Document() { return *App().GetCurrentDocument(); }

    // The emulated logger's device map: its label and the variable of its first channel.
    void WriteDeviceMap()
    {
        CDevMap map("EMULOGGER", "1.00");
        AddVar(map, "Label", 0, 20, 0x100, 0xFFFF);
        AddVar(map, "T", 6, 1, 0x1000, 0xFFFF);
        const std::filesystem::path folder = ProgramFolder() / "DevMaps";
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(map.SaveToFolder(folder.wstring(), L""));
    }

    // The logger as the device search leaves it in the document, with the settings read from it.
    CDetectedDevice* ConnectLogger()
    {
        auto detected = MakeDevice(m_line.Path(), kAddress);
        detected->SetSerialNumber(kSerialNo);
        detected->SetLabel(kLabel);
        // The detected device is moved into the document; the returned pointer stays valid only
        // while the document keeps it.
        CDetectedDevice* connected = Document().AddConnected(std::move(detected), false);
        EXPECT_TRUE(CDeviceExchangeService().ReadSettings(*connected));
        return connected;
    }

    // The events written, as "<action id>:<text>" in time order.
    std::vector<std::wstring> Events()
    {
        CDBRowList<CDBEventRecord> events;
        // The range from 0 to four billion covers every stored event; the LL suffix keeps the
        // bound from overflowing a 32-bit int.
        EXPECT_TRUE(App().GetDatabase()->GetEvents(0, 4'000'000'000LL, events));
        std::vector<std::wstring> written;
        for (const CDBEventRecord& event : events)
            written.push_back(std::to_wstring(event.m_actionId) + L":" + event.m_text);
        return written;
    }

    EmulatedLine m_line;
};

}

TEST_F(DocumentAppTest, SynchronisedLoggerJoinsTheDocumentWithItsLabel)
{
    // The hint log is made after connecting, so only synchronisation's hints are counted.
    CDetectedDevice* connected = ConnectLogger();
    HintLog hints(Document());

    CDeviceSynchronizeTool tool;
    ASSERT_TRUE(tool.Synchronize(connected)) << tool.GetErrorText();

    EXPECT_EQ((std::vector<std::uint32_t>{10101, 10103, 10108, 10105}), hints.numbers);
    CLabel* label = Document().FindLabelByText(kLabel);
    ASSERT_NE(nullptr, label);
    ASSERT_EQ(1u, Document().GetDevices().size());
    CDevice* device = Document().GetDevices().front().get();
    EXPECT_EQ(kSerialNo, device->m_serialNo);
    EXPECT_EQ(device, Document().FindDevice(device->m_id));
    EXPECT_EQ(label, device->m_labelLink);
    EXPECT_EQ(connected, device->GetDetectedDevice());
    EXPECT_EQ(device, connected->m_device);
    EXPECT_EQ((std::vector<CDevice*>{nullptr, device, device, device}), hints.devices);
}

TEST_F(DocumentAppTest, DeletingALoggerAsksFirstAndKeepsAConnectedOne)
{
    ASSERT_TRUE(LogInAs(L"root"));
    CDetectedDevice* connected = ConnectLogger();
    ASSERT_TRUE(CDeviceSynchronizeTool().Synchronize(connected));
    CDevice* device = Document().GetDevices().front().get();
    const std::int32_t deviceId = device->m_id;
    CLabel* label = Document().FindLabelByText(kLabel);
    ASSERT_NE(nullptr, label);
    label->m_deviceLink = device;
    // Counted before any deletion attempt, so the refused attempts can be shown to write nothing
    // and the accepted one exactly one event.
    const std::size_t eventsBefore = Events().size();
    HintLog hints(Document());

    // While the logger is still connected, deletion is refused with this information box and the
    // device stays in the document.
    Hooks().ExpectBox(QStringLiteral("You can not delete a device that is currently connected to your computer."),
                      QMessageBox::Information);
    EXPECT_FALSE(CDeviceSynchronizeTool().DeleteLogger(*device));
    EXPECT_EQ(device, Document().FindDevice(deviceId));

    Document().RemoveAllConnected();
    // With no connected device left and this one current, a successful deletion must also clear
    // the current device.
    ASSERT_TRUE(Document().SetCurrentDevice(device));
    // Hints from removing the connection and changing the current device are dropped, so only
    // hints from the deletion attempts remain.
    hints.numbers.clear();
    hints.devices.clear();
    const QString question =
        QStringLiteral("Caution! The data logger archive and event log will be removed along with the current data "
                       "logger.\n\nDelete data logger 'SN-5'?");
    // Answering No must leave everything unchanged: the device stays, no hint is sent and no event
    // is written.
    Hooks().ExpectBox(question, QMessageBox::Question, QMessageBox::No);
    EXPECT_FALSE(CDeviceSynchronizeTool().DeleteLogger(*device));
    EXPECT_EQ(device, Document().FindDevice(deviceId));
    EXPECT_TRUE(hints.numbers.empty());
    EXPECT_EQ(eventsBefore, Events().size());

    Hooks().ExpectBox(question, QMessageBox::Question, QMessageBox::Yes);
    EXPECT_TRUE(CDeviceSynchronizeTool().DeleteLogger(*device));

    EXPECT_EQ((std::vector<std::uint32_t>{10111, 10104}), hints.numbers);
    EXPECT_EQ((std::vector<CDevice*>{nullptr, device}), hints.devices);
    EXPECT_EQ(nullptr, Document().FindDevice(deviceId));
    EXPECT_EQ(nullptr, Document().GetCurrentDevice());
    EXPECT_EQ(nullptr, label->m_deviceLink);
    CDBDeviceDescr row;
    // GetDevice succeeds even when no row exists; the row's m_id staying 0 is what shows the row
    // was removed.
    EXPECT_TRUE(App().GetDatabase()->GetDevice(deviceId, row));
    EXPECT_EQ(0, row.m_id) << "the DEVICE row is gone";
    const std::vector<std::wstring> events = Events();
    ASSERT_EQ(eventsBefore + 1, events.size());
    // The single new event carries the DB_CONFIG action id and names the serial number.
    EXPECT_EQ(std::to_wstring(App().FindActionDescr(L"DB_CONFIG").m_id) + L":Data Logger #SN-5 deleted",
              events.back());
}
