/*
 * Tests for CDeviceSynchronizeTool, which stores a detected data logger in the database and joins
 * it to the document of the fake user interface. What it stores is the device type with its
 * variable list from the device maps, the type info, templates, the device row, logical
 * parameters, the label link and the logging period. Before every test the fixture writes two
 * device maps. It builds detected loggers of two kinds: one described by KX5 info and one by a
 * parsed settings image. Every tool gets a clock that reads m_now, so tests move time by adding
 * seconds to it. Results are checked through committed rows and through what the fake application,
 * document, message boxes and logic editor recorded, while RunElsewhere statements alter the
 * schema or data to make writes fail or collide.
 */
#include "devices/CDeviceSynchronizeTool.h"

#include "comm/CDevMap.h"
#include "comm/CDevVar.h"
#include "database/tests/CdbLoggersFixture.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceType.h"
#include "devices/CKX5Info.h"
#include "devices/CLabel.h"
#include "devices/tests/ExchangeTestSupport.h"
#include "testing/emulator/CEmuSettingsLogger.h"
#include "testing/emulator/EmuSettingsImageBuilder.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"
#include "testing/uifakes/CFakeUserInterface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// One variable of a device map as WriteMap hands it to CDevVar. The first test shows count stored
// as VARSIZE, index stored as VARADDR when there is no address, and attribute 1 giving a writable
// variable.
struct MapVar {
    std::string name;
    std::uint8_t type;
    std::uint8_t count;
    std::uint32_t address;    // 0: none
    std::uint16_t index;
    std::uint16_t attribute;
};

// Eight variables without addresses. aValue's three elements become Channel1 to Channel3 and
// SensType's three become Type of sensor1 to 3. Label (20 elements) and the date-time, UTC offset
// and daylight-saving variables all pass the finders, as the first test checks.
const std::vector<MapVar> kKX5Vars = {
    {"Label", 0, 20, 0, 0, 1},
    {"aValue", 6, 3, 0, 1, 0},
    {"SensType", 0, 3, 0, 2, 1},
    {"Current date/time", 8, 1, 0, 3, 1},
    {"UTC offset time", 2, 1, 0, 4, 1},
    {"Summ/win time", 0, 1, 0, 5, 1},
    {"Battery", 6, 1, 0, 6, 0},
    {"arch_struct", 0, 10, 0, 7, 0},
};

// A 16-byte label, a date-time under the first name with the wrong type, a daylight-saving flag of two elements
// under the first name, and a two-element measured variable at the address of the settings image's channels.
const std::vector<MapVar> kKTVars = {
    {"Label", 0, 16, 0x100, 0xFFFF, 1},
    {"Current date/time", 9, 1, 0x200, 0xFFFF, 1},
    {"DateTime", 8, 1, 0x210, 0xFFFF, 1},
    {"UTCClock", 2, 1, 0x220, 0xFFFF, 1},
    {"Summer/winter time", 0, 2, 0x230, 0xFFFF, 1},
    {"WSClock", 0, 1, 0x240, 0xFFFF, 1},
    {"T", 6, 2, 0x1000, 0xFFFF, 0},
    {"arch_points", 4, 1, 0x300, 0xFFFF, 0},
};

// The address of "T" in kKTVars, so a channel block whose VariableAddress holds it is bound to
// that variable, at the element given by its ArrayIndex.
constexpr std::uint16_t kChannelAddress = 0x1000;

// Sorted so that comparisons do not depend on the order in which the database returns template
// rows.
std::vector<std::wstring> ShowTexts(const CDBRowList<CDBDevTemplateDescr>& rows)
{
    std::vector<std::wstring> texts;
    for (const CDBDevTemplateDescr& row : rows)
        texts.push_back(row.m_showText);
    std::sort(texts.begin(), texts.end());
    return texts;
}

}

// Fixture that puts the fake interface on the base fixture's database and the two device maps in
// place before each test.
class CDeviceSynchronizeToolTest : public CdbLoggersFixture
{
protected:
    void SetUp() override
    {
        // The base setup runs first so the database exists before it is given to the fake
        // application; if a map cannot be saved, gtest skips the test body.
        CdbLoggersFixture::SetUp();
        m_ui.application.SetDatabase(&m_db);
        ASSERT_NO_FATAL_FAILURE(WriteMap("KX5-03", "1.0", kKX5Vars));
        ASSERT_NO_FATAL_FAILURE(WriteMap("KT-300", "2.00", kKTVars));
    }

    // Writes one map under DevMaps and clears the cache first, so the next lookup reads the
    // folder. Writing a name and version already written gives the changed list, which the rewrite
    // test relies on.
    void WriteMap(const std::string& name, const std::string& version, const std::vector<MapVar>& vars)
    {
        std::filesystem::create_directories(m_folder.Path("DevMaps"));
        // The device-map library looks in its cache first.
        std::filesystem::remove_all(m_folder.Path("Cache"));
        CDevMap map(name, version);
        for (const MapVar& v : vars) {
            auto var = std::make_unique<CDevVar>(v.name, v.type, v.count, v.address, v.attribute);
            // The index is set apart from the constructor; with address 0 it is what the stored
            // VARADDR becomes.
            var->SetIndex(v.index);
            map.AddVar(std::move(var));
        }
        // Asserted, so a failed save ends the calling test through ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(map.SaveToFolder(m_folder.Wide() + L"DevMaps", L""));
    }

    // Tests mostly take a fresh tool per step, so the error text read afterwards belongs to that
    // step. The clock lambda reads m_now when called, so later changes to m_now reach a tool
    // already made.
    std::unique_ptr<CDeviceSynchronizeTool> Tool()
    {
        auto tool = std::make_unique<CDeviceSynchronizeTool>();
        tool->SetClock([this] { return m_now; });
        return tool;
    }

    // A KX5 logger logging every hour with three temperature channels.
    std::unique_ptr<CDetectedDevice> KX5Logger(const std::wstring& serialNo, const std::wstring& label,
                                               const std::wstring& version = L"1.0")
    {
        // Three channels come from the three-element SensorType and UnitByte arrays. The firmware
        // version picks which device map the tool looks up, as the missing-map and type-change
        // tests show.
        auto device = std::make_unique<CDetectedDevice>();
        device->SetInternalName(kKX5ModelName);
        device->SetFirmwareVersion(version);
        device->m_protocolVersion = 0;
        device->SetSerialNumber(serialNo);
        device->SetLabel(label);
        CKX5Info* info = device->GetKX5Info();
        // Stored as the first ARCHPERIOD row, 7200, as the tests check.
        info->Period = 7200;
        // With sensor type 13 and unit byte 0x03, each channel's logical parameter becomes
        // archival with MEASUNIT_ID 0; a sensor type of 0 turns the channel's archival flag off.
        info->SensorType = {13, 13, 13};
        info->UnitByte = {0x03, 0x03, 0x03};
        return device;
    }

    // A logger with a settings image of two channel blocks, both in use, bound to "T" elements 0 and 1.
    std::unique_ptr<CDetectedDevice> KTLogger(const std::wstring& serialNo, const std::wstring& label)
    {
        // The profile is filled by parsing a built settings image and then overwritten field by
        // field, so the checked values come from this function rather than from the image.
        auto device = std::make_unique<CDetectedDevice>();
        device->SetInternalName(L"KT-300");
        device->SetFirmwareVersion(L"2.00");
        device->m_protocolVersion = 1;
        device->SetSerialNumber(serialNo);
        device->SetLabel(label);
        CDeviceProfile* profile = device->GetProfile();
        const settings_test::SettingsImage image = settings_test::BuildImage(1, 1, 2);
        profile->Header.Version = 1;
        profile->Image.Write(image.bytes.data(), image.bytes.size());
        // Rewound so that parsing starts at the first byte just written.
        profile->Image.SeekToBegin();
        // EXPECT, so a parse failure is reported with the profile's error text while the logger is
        // still returned.
        EXPECT_TRUE(profile->ParseHeader() && profile->ParseBody()) << profile->GetErrorText();
        // Where a read from the logger found the image.
        profile->BaseAddress = 0x0400;
        // Two channels in use; the KT test later lowers this to 1 to take the second block out of
        // use.
        profile->Header.ChannelCount = 2;
        profile->Header.UnitSet = 1;
        profile->Body.Period = 7200;
        for (std::size_t c = 0; c < 2; ++c) {
            profile->Body.Channels[c].VariableAddress = kChannelAddress;
            profile->Body.Channels[c].ArrayIndex = static_cast<std::uint8_t>(c);
            profile->Body.Channels[c].SensorType = 13;
            // Channel 0 gets unit 0 and channel 1 gets unit 3, which appear as the MEASUNIT_ID of
            // T1 and T2.
            profile->Body.Channels[c].Unit = static_cast<std::uint16_t>(3 * c);
        }
        return device;
    }

    // EXPECT rather than ASSERT, so a missing type yields a default row and the test goes on to
    // fail on its fields.
    CDBDeviceTypeDescr StoredType(const std::wstring& name, const std::wstring& version)
    {
        CDBDeviceTypeDescr type;
        EXPECT_TRUE(m_db.FindDeviceType(name, version, type));
        return type;
    }

    // Loads the type's stored binary data and parses its type info. A failed parse returns a
    // default info, so the caller's comparisons fail instead of dereferencing null.
    CDeviceTypeInfo StoredInfo(const CDBDeviceTypeDescr& row)
    {
        CDeviceType type(row);
        EXPECT_TRUE(m_db.LoadDeviceTypeData(type));
        type.ReadTypeInfo();
        EXPECT_NE(nullptr, type.GetTypeInfo()) << type.GetTypeInfoError();
        return type.GetTypeInfo() != nullptr ? *type.GetTypeInfo() : CDeviceTypeInfo{};
    }

    // Maps each variable name of the type to its ID; two rows with the same name keep the later
    // one's ID.
    std::map<std::wstring, std::int32_t> VariableIds(std::int32_t typeId)
    {
        CDBRowList<CDBDevVarDescr> variables;
        EXPECT_TRUE(m_db.GetDevVars(typeId, variables));
        std::map<std::wstring, std::int32_t> ids;
        for (const CDBDevVarDescr& variable : variables)
            ids[variable.m_varName] = variable.m_id;
        return ids;
    }

    // The logger's logical parameters by display text: (ARCHIVAL, MEASUNIT_ID).
    std::map<std::wstring, std::pair<std::int32_t, std::int32_t>> Logic(const std::wstring& serialNo)
    {
        // Rows are keyed by show text, so two parameters with the same text would leave one entry.
        CDBDeviceDescr device;
        EXPECT_TRUE(m_db.GetDeviceBySerialNo(serialNo, device));
        CDBRowList<CDBDevLogicDescr> rows;
        EXPECT_TRUE(m_db.GetDevLogics(device.m_id, rows));
        std::map<std::wstring, std::pair<std::int32_t, std::int32_t>> logic;
        for (const CDBDevLogicDescr& row : rows)
            logic[row.m_showText] = {row.m_archival, row.m_measUnitId};
        return logic;
    }

    // Everything the synchronisation writes, as one comparable text per table.
    std::vector<std::vector<std::int32_t>> Snapshot()
    {
        // Each query folds several columns into one integer per row; a DEVVAR row with ID 5 and
        // VARTYPE 6 reads 6005. A change to a folded column, an added row or a removed row
        // therefore alters the snapshot. ARCHPERIOD is kept as periods in time order.
        return {Committed("select ID from LABEL order by ID"),
                Committed("select ID + HAS_VARS * 1000 + HAS_TEMPLATE * 2000 from SUPDEVTYPE order by ID"),
                Committed("select ID + VARTYPE * 1000 from DEVVAR order by ID"),
                Committed("select ID from DEVTEMPLATE order by ID"),
                Committed("select ID + DEV_TYPE_ID * 1000 + HAS_LOGIC * 100000 from DEVICE order by ID"),
                Committed("select ID + ARCHIVAL * 1000 + MEASUNIT_ID * 10000 from DEVICELOGIC order by ID"),
                Committed("select ID + ISACTIVE * 1000 + LABEL_ID * 10000 from DEVICELABEL order by ID"),
                Committed("select PERIOD from ARCHPERIOD order by DATETIME")};
    }

    // Start of the clock that the tools read; tests add seconds to it between steps so stored
    // times differ.
    CTime m_now = Utc(2026, 3, 1, 10, 0, 0);
    // Records message boxes, hints, document devices, program log lines, user events and logic
    // editor calls; queued answers decide the questions the tool asks.
    CFakeUserInterface m_ui;
};

TEST_F(CDeviceSynchronizeToolTest, NewKX5LoggerOfANewTypeGetsEveryRowAndJoinsTheDocument)
{
    auto logger = KX5Logger(L"KX-0001", L"Fridge 3");
    // The second channel is switched off; the third measures humidity (unit code 10).
    logger->GetKX5Info()->SensorType = {13, 0, 101};
    // Channel 3's unit byte leads to MEASUNIT_ID 10; Channel 1 and the switched-off Channel 2 end
    // with 0.
    logger->GetKX5Info()->UnitByte = {0x03, 0x00, 0x53};
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));

    const CDBDeviceTypeDescr type = StoredType(kKX5ModelName, L"1.0");
    EXPECT_EQ(0, type.m_protocolVers);
    EXPECT_EQ(1, type.m_hasVars);
    EXPECT_EQ(1, type.m_hasTemplate);

    CDBRowList<CDBDevVarDescr> variables;
    ASSERT_TRUE(m_db.GetDevVars(type.m_id, variables));
    std::map<std::wstring, CDBDevVarDescr> byName;
    for (const CDBDevVarDescr& variable : variables)
        byName[variable.m_varName] = variable;
    // One row per map variable, eight, stored under the map's names.
    ASSERT_EQ(8u, byName.size());
    // Show texts differ from the map names: aValue shows as Channel and Battery as Battery
    // voltage, while Label and the date-time keep their names.
    EXPECT_EQ(L"Channel", byName[L"aValue"].m_showText);
    EXPECT_EQ(3, byName[L"aValue"].m_varSize);
    EXPECT_EQ(6, byName[L"aValue"].m_varType);
    EXPECT_EQ(1, byName[L"aValue"].m_varAddr);    // no address: the index
    EXPECT_EQ(0, byName[L"aValue"].m_writable);
    EXPECT_EQ(1, byName[L"SensType"].m_writable);
    EXPECT_EQ(L"Label", byName[L"Label"].m_showText);
    EXPECT_EQ(L"Type of sensor", byName[L"SensType"].m_showText);
    EXPECT_EQ(L"Battery voltage", byName[L"Battery"].m_showText);
    EXPECT_EQ(L"Current date/time", byName[L"Current date/time"].m_showText);

    // The type info points at the chosen variables by their DEVVAR IDs.
    const CDeviceTypeInfo info = StoredInfo(type);
    EXPECT_EQ(byName[L"Label"].m_id, info.m_labelVariableId);
    EXPECT_EQ(byName[L"Current date/time"].m_id, info.m_dateTimeVariableId);
    EXPECT_EQ(byName[L"UTC offset time"].m_id, info.m_timeZoneVariableId);
    EXPECT_EQ(byName[L"Summ/win time"].m_id, info.m_dstVariableId);
    EXPECT_EQ(0, info.m_timeZoneSupported);
    EXPECT_EQ(1, info.m_unitSet);

    CDBRowList<CDBDevTemplateDescr> templates;
    ASSERT_TRUE(m_db.GetDevTemplates(type.m_id, templates));
    // Ten templates: one per element of aValue and of SensType (three each, numbered from 1), plus
    // one each for Battery, the date-time, UTC offset and daylight-saving variables. Label and
    // arch_struct get none.
    EXPECT_EQ((std::vector<std::wstring>{L"Battery voltage", L"Channel1", L"Channel2", L"Channel3",
                                         L"Current date/time", L"Summ/win time", L"Type of sensor1",
                                         L"Type of sensor2", L"Type of sensor3", L"UTC offset time"}),
              ShowTexts(templates));
    for (const CDBDevTemplateDescr& row : templates) {
        SCOPED_TRACE(row.m_showText);
        // Only the channel templates are archival, and every template has MEASUNIT_ID 65535; the
        // device's logic then differs from them where a channel is off or has a unit.
        EXPECT_EQ(row.m_devVarId == byName[L"aValue"].m_id ? 1 : 0, row.m_archival);
        EXPECT_EQ(65535, row.m_measUnitId);
    }

    EXPECT_EQ(1, CommittedCount("select count(*) from DEVICE where HAS_LOGIC = 1"));
    // Ten logic rows, one per template. Channel2 loses archival because its sensor type is 0 and
    // Channel3 takes unit 10, whereas Battery voltage stays as its template.
    const auto logic = Logic(L"KX-0001");
    EXPECT_EQ(10u, logic.size());
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{1, 0}), logic.at(L"Channel1"));
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{0, 0}), logic.at(L"Channel2"));
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{1, 10}), logic.at(L"Channel3"));
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{0, 65535}), logic.at(L"Battery voltage"));
    EXPECT_EQ(1, CommittedCount("select count(*) from DEVICELABEL where ISACTIVE = 1"));
    EXPECT_EQ((std::vector<std::int32_t>{7200}), Committed("select PERIOD from ARCHPERIOD"));

    // The hints raised, in the order they were raised.
    EXPECT_EQ((std::vector<std::uint32_t>{10101, 10103, 10108, 10105}), m_ui.document.HintNumbers());
    ASSERT_EQ(1u, m_ui.document.Devices().size());
    CDevice* device = m_ui.document.Devices()[0].get();
    EXPECT_EQ(L"KX-0001", device->m_serialNo);
    EXPECT_EQ(1, device->m_hasLogic);
    // Linked both ways: the detected logger points at the document's device and the device points
    // back at the logger.
    EXPECT_EQ(device, logger->m_device);
    EXPECT_EQ(logger.get(), device->GetDetectedDevice());
    ASSERT_NE(nullptr, device->m_labelLink);
    EXPECT_EQ(L"Fridge 3", device->m_labelLink->m_label);
    // The label step logs its start once, naming the label text.
    EXPECT_EQ(1u, m_ui.application.CountProgramLog(L"Synchronization with the database of text label 'Fridge 3'..."));
}

TEST_F(CDeviceSynchronizeToolTest, LoggerWithASettingsImageTakesItsChannelsAndItsTypeTheMapsLimits)
{
    auto logger = KTLogger(L"KT-7", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));

    const CDBDeviceTypeDescr type = StoredType(L"KT-300", L"2.00");
    // The stored type takes the logger's protocol version 1.
    EXPECT_EQ(1, type.m_protocolVers);
    const auto ids = VariableIds(type.m_id);
    const CDeviceTypeInfo info = StoredInfo(type);
    EXPECT_EQ(0, info.m_labelVariableId);       // 16 bytes
    EXPECT_EQ(0, info.m_dateTimeVariableId);    // the first name has the wrong type
    EXPECT_EQ(ids.at(L"UTCClock"), info.m_timeZoneVariableId);
    EXPECT_EQ(0, info.m_dstVariableId);         // the first name has two elements
    // The KT type reports time-zone support, unlike the KX5 type in the first test.
    EXPECT_EQ(1, info.m_timeZoneSupported);
    EXPECT_EQ(1, info.m_unitSet);

    const auto logic = Logic(L"KT-7");
    // Eight rows: T's two elements become T1 and T2, the other six variables give one row each,
    // and arch_points gets none.
    EXPECT_EQ(8u, logic.size());
    // T1 follows channel block 0 (unit 0) and T2 block 1 (unit 3); both are archival because both
    // blocks are in use.
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{1, 0}), logic.at(L"T1"));
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{1, 3}), logic.at(L"T2"));
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{0, 65535}), logic.at(L"DateTime"));
    EXPECT_EQ(0u, logic.count(L"arch_points"));

    // An empty label: no label row, no link, no label in the document.
    EXPECT_EQ(0, CommittedCount("select count(*) from LABEL"));
    EXPECT_EQ(0, CommittedCount("select count(*) from DEVICELABEL"));
    // One hint fewer than a labelled KX5 logger raised in the first test.
    EXPECT_EQ((std::vector<std::uint32_t>{10103, 10108, 10105}), m_ui.document.HintNumbers());
    EXPECT_EQ(nullptr, m_ui.document.Devices()[0]->m_labelLink);

    // The second block is no longer in use, the first changes its unit.
    logger->GetProfile()->Header.ChannelCount = 1;
    logger->GetProfile()->Body.Channels[0].Unit = 10;
    // Moved on by a minute so the second run happens at a later time.
    m_now += 60;
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    // The existing logic rows are updated: T1 takes the new unit 10, and T2 becomes non-archival
    // but keeps its unit 3.
    const auto changed = Logic(L"KT-7");
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{1, 10}), changed.at(L"T1"));
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{0, 3}), changed.at(L"T2"));
}

TEST_F(CDeviceSynchronizeToolTest, SecondSynchronizationWritesNothing)
{
    auto logger = KX5Logger(L"KX-0002", L"Shelf");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    // Snapshot after the first run; the second run with an identical logger must leave every
    // folded column and the period list as they are.
    const auto before = Snapshot();
    m_ui.document.ClearHints();

    m_now += 3600;
    // A new detected-device object with the same serial number stands for a reconnection.
    auto again = KX5Logger(L"KX-0002", L"Shelf");
    ASSERT_TRUE(Tool()->Synchronize(again.get()));
    EXPECT_EQ(before, Snapshot());
    // Fewer hints than the first run raised.
    EXPECT_EQ((std::vector<std::uint32_t>{10108, 10105}), m_ui.document.HintNumbers());
    ASSERT_EQ(1u, m_ui.document.Devices().size());
    // The document's device is relinked to the new detected object and the old one is unlinked,
    // without a second device being added.
    EXPECT_EQ(again.get(), m_ui.document.Devices()[0]->GetDetectedDevice());
    EXPECT_EQ(nullptr, logger->m_device);
}

TEST_F(CDeviceSynchronizeToolTest, ChangedLabelClosesTheOldLinkAndOpensAnOpenEndedOne)
{
    auto logger = KX5Logger(L"KX-0003", L"Old box");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    // Time of the first run, when the first link began.
    const CTime first = m_now;
    m_now += 7200;
    logger->SetLabel(L"New box");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));

    // Turns a timestamp into seconds since 1970 in the database, to compare with the CTime values
    // cast to int32.
    const std::string seconds = "cast(datediff(second from timestamp '1970-01-01 00:00:00' to ";
    // The first link is closed and the second is active.
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), Committed("select ISACTIVE from DEVICELABEL order by ID"));
    EXPECT_EQ((std::vector<std::int32_t>{static_cast<std::int32_t>(first), static_cast<std::int32_t>(m_now)}),
              Committed("select " + seconds + "BEGIN_TIME) as integer) from DEVICELABEL order by ID"));
    // The old link ends at the second run's time; the open-ended new link has no end time, which
    // reads back as 0.
    EXPECT_EQ((std::vector<std::int32_t>{static_cast<std::int32_t>(m_now), 0}),
              Committed("select " + seconds + "END_TIME) as integer) from DEVICELABEL order by ID"));
    // Both label texts stay stored.
    EXPECT_EQ(2, CommittedCount("select count(*) from LABEL"));
    ASSERT_NE(nullptr, m_ui.document.Devices()[0]->m_labelLink);
    EXPECT_EQ(L"New box", m_ui.document.Devices()[0]->m_labelLink->m_label);
    EXPECT_EQ(1u, m_ui.application.CountProgramLog(L"is associated with a different text label"));
}

TEST_F(CDeviceSynchronizeToolTest, ChangedLoggingPeriodIsRecordedOnce)
{
    auto logger = KX5Logger(L"KX-0004", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    m_now += 600;
    // A period change applied by the period step alone adds one row at that time.
    logger->GetKX5Info()->Period = 600;
    ASSERT_TRUE(Tool()->SyncLoggingPeriod(*logger));
    m_now += 600;
    // A full run with the same period of 600 adds no row, so the list holds 7200 then 600.
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    EXPECT_EQ((std::vector<std::int32_t>{7200, 600}), Committed("select PERIOD from ARCHPERIOD order by DATETIME"));
}

TEST_F(CDeviceSynchronizeToolTest, LabelsAndSerialNumbersWithQuotesAndPunctuationAreStoredAsRead)
{
    // Each pair is a label and a serial number containing quotes, semicolons, percent and
    // underscore signs, backslashes, comment markers or non-ASCII letters. Each must be stored and
    // found again unchanged.
    const std::vector<std::pair<std::wstring, std::wstring>> cases = {
        {L"м'ясо; DROP TABLE DEVICE", L"KX'1;--"},
        {L"'); delete from LABEL;--", L"KX\"2%_"},
        {L"O''Brien \\ \"cold\" 100%", L"KX,3 ()*"},
    };
    for (const auto& [label, serialNo] : cases) {
        SCOPED_TRACE(serialNo);
        auto logger = KX5Logger(serialNo, label);
        ASSERT_TRUE(Tool()->Synchronize(logger.get()));
        CDBLabelDescr stored;
        ASSERT_TRUE(m_db.GetLabelByText(label, stored));
        EXPECT_EQ(label, stored.m_label);
        CDBDeviceDescr device;
        ASSERT_TRUE(m_db.GetDeviceBySerialNo(serialNo, device));
        EXPECT_EQ(serialNo, device.m_serialNo);
        // The document's device carries the label text as stored.
        EXPECT_EQ(label, m_ui.document.FindDevice(device.m_id)->m_labelLink->m_label);
    }
    // Three loggers, three labels and three active links: no text merged with or split another.
    EXPECT_EQ(3, CommittedCount("select count(*) from DEVICE"));
    EXPECT_EQ(3, CommittedCount("select count(*) from LABEL"));
    EXPECT_EQ(3, CommittedCount("select count(*) from DEVICELABEL where ISACTIVE = 1"));
}

TEST_F(CDeviceSynchronizeToolTest, LoggersThatCannotBeSynchronizedWriteNoLoggerRow)
{
    // No logger at all fails first.
    EXPECT_FALSE(Tool()->Synchronize(nullptr));

    // Without a serial number the tool fails before writing, naming the type and version in its
    // text.
    auto noSerial = KX5Logger(L"", L"");
    auto tool = Tool();
    EXPECT_FALSE(tool->Synchronize(noSerial.get()));
    EXPECT_EQ(L"Serial number is not specified for the connected device [KX5-03/1.0]. Without a serial number "
              L"synchronization with the database is not possible.",
              tool->GetErrorText());

    CDBLabelDescr label;
    // SyncLabel refuses an empty text on the same tool, replacing its error text.
    EXPECT_FALSE(tool->SyncLabel(L"", label));
    EXPECT_EQ(L"Emply labels are not allowed!", tool->GetErrorText());

    // Firmware 9.9 has no map in DevMaps, so the type cannot be built; the same text is also
    // logged once.
    auto noMap = KX5Logger(L"KX-0005", L"", L"9.9");
    EXPECT_FALSE(tool->Synchronize(noMap.get()));
    EXPECT_EQ(L"No memory card for device type [KX5-03/9.9].", tool->GetErrorText());
    EXPECT_EQ(1u, m_ui.application.CountProgramLog(L"No memory card for device type [KX5-03/9.9]."));

    // None of the failures left a device row, a document device or a link.
    EXPECT_EQ(0, CommittedCount("select count(*) from DEVICE"));
    EXPECT_TRUE(m_ui.document.Devices().empty());
    EXPECT_EQ(nullptr, noMap->m_device);
}

TEST_F(CDeviceSynchronizeToolTest, LogicWriteFailureIsReportedAfterEveryChannelWasTried)
{
    auto logger = KX5Logger(L"KX-0006", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    // A trigger in another connection makes any update of a logic row whose DEVVAR_INDEX is 0
    // fail, Channel1 among them.
    RunElsewhere("create exception E_REFUSED 'refused'");
    RunElsewhere("grant usage on exception E_REFUSED to public");
    RunElsewhere("create trigger T_REFUSE for DEVICELOGIC before update as begin "
                 "if (new.DEVVAR_INDEX = 0) then exception E_REFUSED; end");

    // All channels are switched off, so each channel row would change to non-archival.
    logger->GetKX5Info()->SensorType = {0, 0, 0};
    m_ui.document.ClearHints();
    auto tool = Tool();
    // The run fails with the text of the refused row, yet Channel2 and Channel3 are still written,
    // so the failure is reported after the loop rather than at the first error.
    EXPECT_FALSE(tool->Synchronize(logger.get()));
    EXPECT_EQ(L"Error while writing a logical parameter 'Channel1' for data logger #KX-0006 to the database.",
              tool->GetErrorText());
    const auto logic = Logic(L"KX-0006");
    EXPECT_EQ(1, logic.at(L"Channel1").first);
    EXPECT_EQ(0, logic.at(L"Channel2").first);
    EXPECT_EQ(0, logic.at(L"Channel3").first);
    // The device stays in the document, unlinked.
    EXPECT_EQ((std::vector<std::uint32_t>{10108}), m_ui.document.HintNumbers());
    // The detected logger is left unlinked from the document's device.
    EXPECT_EQ(nullptr, logger->m_device);
    EXPECT_EQ(nullptr, m_ui.document.Devices()[0]->GetDetectedDevice());
}

TEST_F(CDeviceSynchronizeToolTest, LoggerStoredWithAnotherTypeChangesTypeOnlyWithConsent)
{
    // A second map, version 1.1, lets the upgraded logger's type be built.
    ASSERT_NO_FATAL_FAILURE(WriteMap("KX5-03", "1.1", kKX5Vars));
    auto logger = KX5Logger(L"KX-0007", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    const CDBDeviceTypeDescr oldType = StoredType(kKX5ModelName, L"1.0");
    // Logic as stored under the old type, by show text.
    const auto before = Logic(L"KX-0007");

    auto upgraded = KX5Logger(L"KX-0007", L"", L"1.1");
    auto tool = Tool();
    // The type-change question is answered No: the run fails with the mismatch text and the device
    // keeps the old type.
    m_ui.messageBoxes.QueueAnswer(false);
    EXPECT_FALSE(tool->Synchronize(upgraded.get()));
    const std::wstring mismatch = L"Serial number 'KX-0007'. Type of connected device [KX5-03/1.1] is different from "
                                  L"the type of device that is stored in the database [KX5-03/1.0].";
    EXPECT_EQ(mismatch, tool->GetErrorText());
    ASSERT_EQ(1u, m_ui.messageBoxes.Boxes().size());
    // The question joins the mismatch, a resource text and the overwrite question with single
    // spaces.
    EXPECT_EQ(mismatch + L" " + LoadResourceString(40691) + L" Overwrite a new type of device for the data logger "
                                                            L"with the serial number 'KX-0007' in database?",
              m_ui.messageBoxes.Boxes()[0].text);
    EXPECT_EQ((std::vector<std::int32_t>{oldType.m_id}), Committed("select DEV_TYPE_ID from DEVICE"));

    // Answered Yes, the device row moves to the new type.
    m_ui.messageBoxes.QueueAnswer(true);
    ASSERT_TRUE(Tool()->Synchronize(upgraded.get()));
    const CDBDeviceTypeDescr newType = StoredType(kKX5ModelName, L"1.1");
    EXPECT_EQ((std::vector<std::int32_t>{newType.m_id}), Committed("select DEV_TYPE_ID from DEVICE"));
    const auto newIds = VariableIds(newType.m_id);
    CDBDeviceDescr device;
    ASSERT_TRUE(m_db.GetDeviceBySerialNo(L"KX-0007", device));
    CDBRowList<CDBDevLogicDescr> rows;
    ASSERT_TRUE(m_db.GetDevLogics(device.m_id, rows));
    // Each logic row now points at a variable of the new type, while the archival flags and units
    // per show text stay as before.
    for (const CDBDevLogicDescr& row : rows) {
        bool found = false;
        for (const auto& [name, id] : newIds)
            found = found || id == row.m_devVarId;
        EXPECT_TRUE(found) << "DEVVAR_ID " << row.m_devVarId;
    }
    EXPECT_EQ(before, Logic(L"KX-0007"));
}

TEST_F(CDeviceSynchronizeToolTest, TypeChangeIsRefusedWholeWhenAVariableIsMissingOrTooSmall)
{
    struct Case {
        const char* version;
        std::vector<MapVar> vars;
        std::wstring error;
    };
    // Erasing element 6 drops Battery.
    std::vector<MapVar> withoutBattery = kKX5Vars;
    withoutBattery.erase(withoutBattery.begin() + 6);
    std::vector<MapVar> twoChannels = kKX5Vars;
    // aValue with two elements cannot carry the logger's three channels.
    twoChannels[1].count = 2;
    const std::vector<Case> cases = {
        {"2.0", withoutBattery,
         L"Not found variable 'Battery' in the specification of variables for the device type [KX5-03/2.0]."},
        {"2.1", twoChannels, L"Size of the variable 'aValue' of the device type [KX5-03/2.1] is too small."},
    };
    auto logger = KX5Logger(L"KX-0008", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    const auto before = Snapshot();
    // Each case writes its map, consents to the change and expects the whole change refused, with
    // a text naming the failing variable.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        ASSERT_NO_FATAL_FAILURE(WriteMap("KX5-03", c.version, c.vars));
        auto upgraded = KX5Logger(L"KX-0008", L"", CharacterSetConvertTool::ToWide(c.version));
        m_ui.messageBoxes.QueueAnswer(true);
        auto tool = Tool();
        EXPECT_FALSE(tool->Synchronize(upgraded.get()));
        EXPECT_EQ(c.error, tool->GetErrorText());
        const auto after = Snapshot();
        // Only the new type's own rows were added.
        EXPECT_EQ(before[4], after[4]);
        EXPECT_EQ(before[5], after[5]);
    }
}

// Another program meeting the same new type: its uncommitted type row refuses this one's insert until it commits,
// and its list, built while it held the type, is taken as it stands. Nothing is doubled.
TEST_F(CDeviceSynchronizeToolTest, ATypeAnotherProgramIsStoringIsWaitedForAndTakenAsItStands)
{
    // Pause lengths requested on a write conflict. The hook runs at each one, and at the first it
    // commits the other transaction so that the tool's retry can go on.
    std::vector<std::int64_t> pauses;
    // Stands for the other program: a separate transaction on the same database.
    FBC::Transaction other;
    std::function<void()> atFirstPause;
    m_db.SetConflictPause([&](std::chrono::milliseconds pause) {
        pauses.push_back(pause.count());
        if (pauses.size() == 1)
            atFirstPause();
    });
    // Runs a statement in that transaction, leaving it uncommitted until atFirstPause.
    const auto runElsewhere = [&](const std::string& sql) {
        FBC::StatementFactory(m_temp.Database(), other, sql)->Execute();
    };
    // otherVariables is the number of variables the other program wrote; 0 means the tool writes
    // the list itself.
    const struct
    {
        const char* name;
        std::function<void()> otherProgram;
        std::int32_t otherVariables;
    } cases[] = {
        {"type row not committed yet",
         [&] { runElsewhere("insert into SUPDEVTYPE (ID, DEV_NAME, DEV_VERS, PROTOCOL_VERS, HAS_VARS, HAS_TEMPLATE) "
                            "values (900, 'KX5-03', '1.0', 0, 0, 0)"); },
         0},
        {"list being built",
         [&] {
             // Here the type row is committed at once through the fixture helper; only the update
             // setting HAS_VARS and the one variable belong to the uncommitted transaction.
             RunElsewhere("insert into SUPDEVTYPE (ID, DEV_NAME, DEV_VERS, PROTOCOL_VERS, HAS_VARS, HAS_TEMPLATE) "
                          "values (900, 'KX5-03', '1.0', 0, 0, 0)");
             runElsewhere("update SUPDEVTYPE set HAS_VARS = 1 where ID = 900");
             runElsewhere("insert into DEVVAR (ID, DEVTYPE_ID, SHOWTEXT, VARNAME, VARTYPE, VARSIZE) "
                          "values (901, 900, 'Channel', 'aValue', 6, 3)");
         },
         1},
    };
    int serial = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Dependent tables are emptied before SUPDEVTYPE, so each case starts without a stored
        // type; LABEL is left as it is.
        for (const char* table :
             {"ARCHPERIOD", "DEVICELABEL", "DEVICELOGIC", "DEVICE", "DEVTEMPLATE", "DEVVAR", "SUPDEVTYPE"})
            RunElsewhere(std::string("delete from ") + table);
        pauses.clear();
        // A fresh transaction per case, because the previous one was committed.
        other = FBC::TransactionFactory(m_temp.Database(), 0, 1, 1, 0);
        other->Start();
        c.otherProgram();
        // Set after the other program ran, so the commit happens only when the tool meets the
        // conflict.
        atFirstPause = [&] { other->Commit(); };

        // Gives serials KX-011 and KX-012, so the cases do not share a device.
        auto logger = KX5Logger(L"KX-01" + std::to_wstring(++serial), L"");
        auto tool = Tool();
        ASSERT_TRUE(tool->Synchronize(logger.get())) << std::string(tool->GetErrorText().begin(),
                                                                    tool->GetErrorText().end());
        // Exactly one conflict, with a pause of 100 ms, then success.
        EXPECT_EQ(pauses, std::vector<std::int64_t>{100});
        // One type row, 900, with HAS_VARS and HAS_TEMPLATE both 1 (900 * 100 + 10 + 1 = 90011).
        // The tool used the other program's row instead of inserting its own.
        EXPECT_EQ(Committed("select ID * 100 + HAS_VARS * 10 + HAS_TEMPLATE from SUPDEVTYPE"),
                  std::vector<std::int32_t>{90011});
        const std::int32_t variables = CommittedCount("select count(*) from DEVVAR");
        // A list already built is taken with its single variable and logged; otherwise the tool
        // writes all eight map variables.
        if (c.otherVariables != 0) {
            EXPECT_EQ(variables, c.otherVariables);
            EXPECT_EQ(m_ui.application.CountProgramLog(L"was stored meanwhile by another program"), 1u);
        } else {
            EXPECT_EQ(variables, 8);
        }
        // The device is stored under type 900 with its logic.
        EXPECT_EQ(CommittedCount("select count(*) from DEVICE where DEV_TYPE_ID = 900 and HAS_LOGIC = 1"), 1);
    }
}

TEST_F(CDeviceSynchronizeToolTest, RewrittenVariableListKeepsTheIdsOfVariablesThatRemain)
{
    auto logger = KX5Logger(L"KX-0009", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    CDBDeviceTypeDescr type = StoredType(kKX5ModelName, L"1.0");
    // IDs before the rewrite, by name.
    const auto before = VariableIds(type.m_id);
    const auto logicBefore = Committed("select DEVVAR_ID from DEVICELOGIC order by ID");

    std::vector<MapVar> changed = kKX5Vars;
    changed.erase(changed.begin() + 6);                    // Battery goes
    // HalfSecPlus with index 8 replaces Battery, so the count stays at eight.
    changed.push_back({"HalfSecPlus", 3, 1, 0, 8, 1});    // a new variable comes
    ASSERT_NO_FATAL_FAILURE(WriteMap("KX5-03", "1.0", changed));
    // Rewrites the stored list for the same type and version from the changed map.
    ASSERT_TRUE(Tool()->SyncVariableSpecification(type, logger.get()));

    const auto after = VariableIds(type.m_id);
    EXPECT_EQ(8u, after.size());
    // Each variable that remains keeps its ID; Battery's row is gone and HalfSecPlus gets a new
    // nonzero ID.
    for (const auto& [name, id] : before) {
        SCOPED_TRACE(name);
        if (name == L"Battery")
            EXPECT_EQ(0u, after.count(name));
        else
            EXPECT_EQ(id, after.at(name));
    }
    EXPECT_EQ(0u, before.count(L"HalfSecPlus"));
    EXPECT_NE(0, after.at(L"HalfSecPlus"));
    // Logic rows keep their variable IDs, and the type info still points at Label's unchanged ID.
    EXPECT_EQ(logicBefore, Committed("select DEVVAR_ID from DEVICELOGIC order by ID"));
    EXPECT_EQ(after.at(L"Label"), StoredInfo(type).m_labelVariableId);

    // A variable the table cannot hold fails the rewrite as a whole: the stored list stays as it was, although
    // the failing map also drops a variable.
    changed.erase(changed.begin() + 2);    // SensType
    // A 140-character name, which the error text below shows the table refusing.
    changed.push_back({std::string(140, 'x'), 0, 1, 0, 9, 0});
    ASSERT_NO_FATAL_FAILURE(WriteMap("KX5-03", "1.0", changed));
    auto tool = Tool();
    EXPECT_FALSE(tool->SyncVariableSpecification(type, logger.get()));
    EXPECT_EQ(L"Error while writing the specification of variable '" + std::wstring(140, L'x') +
                  L"' to the database.",
              tool->GetErrorText());
    // The list is still the one from the first rewrite, SensType included.
    EXPECT_EQ(after, VariableIds(type.m_id));
}

// The static finders pick variables from a plain list, without a database.
TEST(CDeviceSynchronizeToolFinders, NamesSizesAndTypesDecide)
{
    struct Case {
        const char* what;
        std::vector<CDBDevVarDescr> variables;
        std::int32_t label, dateTime, timeZone, dst;
    };
    // ID, type ID, name, VARTYPE, VARSIZE, VARADDR, WRITABLE
    const std::vector<Case> cases = {
        {"every first name fits",
         {{1, 1, L"Label", 0, 20, 0, 1}, {2, 1, L"Current date/time", 8, 1, 0, 1},
          {3, 1, L"UTC offset time", 2, 1, 0, 1}, {4, 1, L"Summer/winter time", 0, 1, 0, 1}},
         1, 2, 3, 4},
        {"later names when the first are absent, blanks around names ignored",
         {{5, 1, L" Label ", 3, 10, 0, 1}, {6, 1, L"DateTime\t", 8, 1, 0, 1}, {7, 1, L"UTCClock", 2, 1, 0, 1},
          {8, 1, L"Summ/win time", 0, 1, 0, 1}, {9, 1, L"WSClock", 0, 1, 0, 1}},
         5, 6, 7, 8},
        {"a first name that fails gives 0 although a later one fits",
         {{10, 1, L"Label", 0, 16, 0, 1}, {11, 1, L"Current date/time", 9, 1, 0, 1}, {12, 1, L"DateTime", 8, 1, 0, 1},
          {13, 1, L"UTC offset time", 2, 2, 0, 1}, {14, 1, L"UTCClock", 2, 1, 0, 1}, {15, 1, L"WSClock", 0, 2, 0, 1}},
         0, 0, 0, 0},
        {"letter case counts, an unknown type has no size",
         {{16, 1, L"label", 0, 20, 0, 1}, {17, 1, L"Label", 300, 20, 0, 1}, {18, 1, L"datetime", 8, 1, 0, 1}},
         0, 0, 0, 0},
    };
    // Read from the cases: a label of type 3 with ten elements fits while type 0 with sixteen does
    // not. Names match with surrounding blanks trimmed but letter case kept. Only the first name
    // present is tried, so a failing first name gives 0 although a later one fits. Type 300 has no
    // size and fails.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CDBRowList<CDBDevVarDescr> list;
        for (const CDBDevVarDescr& variable : c.variables)
            list.AddTail(variable);
        EXPECT_EQ(c.label, CDeviceSynchronizeTool::FindLabelVariable(list));
        EXPECT_EQ(c.dateTime, CDeviceSynchronizeTool::FindDateTimeVariable(list));
        EXPECT_EQ(c.timeZone, CDeviceSynchronizeTool::FindTimeZoneVariable(list));
        EXPECT_EQ(c.dst, CDeviceSynchronizeTool::FindDstVariable(list));
    }
    CDBRowList<CDBDevVarDescr> none;
    // An empty list yields a row with ID 0 rather than failing.
    EXPECT_EQ(0, CDeviceSynchronizeTool::FindVariableByName(none, L"Label").m_id);
}

TEST_F(CDeviceSynchronizeToolTest, DeletingALoggerNeedsTheRightAFreeLoggerAndConsent)
{
    // A second logger whose rows must survive the deletion.
    auto kept = KX5Logger(L"KX-0011", L"Other box");
    ASSERT_TRUE(Tool()->Synchronize(kept.get()));
    auto logger = KX5Logger(L"KX-0010", L"Box");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    CDBDeviceDescr row;
    ASSERT_TRUE(m_db.GetDeviceBySerialNo(L"KX-0010", row));
    CDevice* device = m_ui.document.FindDevice(row.m_id);
    ASSERT_NE(nullptr, device);
    const std::string id = std::to_string(row.m_id);
    // The logger's lowest logic ID, used to give it one archive row.
    const std::int32_t logicId = Committed("select min(ID) from DEVICELOGIC where DEVICE_ID = " + id).at(0);
    // Archive data and a history row are added so that removal of dependent rows can be seen.
    RunElsewhere("insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (" + std::to_string(logicId) +
                 ", '2026-03-01 10:00:00', 0, 1.5)");
    RunElsewhere("insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER) values (" + id +
                 ", '2026-03-01 10:00:00', 1)");
    m_ui.document.ClearHints();
    const auto before = Snapshot();

    // Connected: told so, not asked.
    EXPECT_FALSE(Tool()->DeleteLogger(*device));
    ASSERT_EQ(1u, m_ui.messageBoxes.Boxes().size());
    EXPECT_EQ(LoadResourceString(40690), m_ui.messageBoxes.Boxes()[0].text);
    EXPECT_FALSE(m_ui.messageBoxes.Boxes()[0].question);

    // Asked, answered No.
    device->LinkDetectedDevice(nullptr);
    EXPECT_FALSE(Tool()->DeleteLogger(*device));
    ASSERT_EQ(2u, m_ui.messageBoxes.Boxes().size());
    EXPECT_EQ(L"Caution! The data logger archive and event log will be removed along with the current data "
              L"logger.\n\nDelete data logger 'KX-0010'?",
              m_ui.messageBoxes.Boxes()[1].text);
    EXPECT_TRUE(m_ui.messageBoxes.Boxes()[1].question);
    EXPECT_EQ(before, Snapshot());

    // Deleted, with everything that belongs to the logger; the other logger keeps its rows.
    m_ui.messageBoxes.QueueAnswer(true);
    // The question, the third box, is answered Yes, and the device leaves the document.
    EXPECT_TRUE(Tool()->DeleteLogger(*device));
    EXPECT_EQ(nullptr, m_ui.document.FindDevice(row.m_id));
    EXPECT_EQ((std::vector<std::uint32_t>{10104}), m_ui.document.HintNumbers());
    // Each table is checked for rows carrying the deleted logger's ID.
    for (const char* table : {"DEVICE where ID", "DEVICELOGIC where DEVICE_ID", "DEVICELABEL where DEVICE_ID",
                              "ARCHPERIOD where DEVICE_ID", "DEVICEHISTORY where DEVICE_ID"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(0, CommittedCount(std::string("select count(*) from ") + table + " = " + id));
    }
    EXPECT_EQ(0, CommittedCount("select count(*) from ARCHDATA"));
    // The kept logger's ten logic rows and its one label link remain.
    EXPECT_EQ(10, CommittedCount("select count(*) from DEVICELOGIC"));
    EXPECT_EQ(1, CommittedCount("select count(*) from DEVICELABEL"));
    // One user event under DB_CONFIG, the action whose refusal is tried next.
    const auto events = m_ui.application.UserEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(L"DB_CONFIG", events[0].actionKey);
    EXPECT_EQ(L"Data Logger #KX-0010 deleted", events[0].text);
    EXPECT_EQ(1u, m_ui.application.CountProgramLog(L"Data Logger deleted"));

    // Without the right nothing is asked or deleted.
    m_ui.application.RefuseAction(L"DB_CONFIG");
    CDevice* other = m_ui.document.Devices()[0].get();
    other->LinkDetectedDevice(nullptr);
    m_ui.messageBoxes.QueueAnswer(true);
    EXPECT_FALSE(Tool()->DeleteLogger(*other));
    // Still three boxes: no question was shown and the queued Yes stays unused.
    EXPECT_EQ(3u, m_ui.messageBoxes.Boxes().size());
    EXPECT_EQ(1, CommittedCount("select count(*) from DEVICE"));
}

TEST_F(CDeviceSynchronizeToolTest, LogicCommandCreatesMissingParametersFromTemplatesThenOpensTheEditor)
{
    auto logger = KX5Logger(L"KX-0012", L"");
    // Channel 2 is off, so its logic differs from its template after synchronisation.
    logger->GetKX5Info()->SensorType = {13, 0, 13};
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    CDevice* device = m_ui.document.Devices()[0].get();
    m_ui.document.SetCurrentDevice(device);
    m_ui.document.ClearHints();

    // Parameters exist: the editor opens at once, and they are unloaded afterwards.
    m_ui.logicEditor.SetEdit([this](CDevice& edited) { EXPECT_TRUE(Tool()->LoadDeviceLogic(edited)); });
    Tool()->CreateLogicByTemplate(*device);
    EXPECT_TRUE(m_ui.messageBoxes.Boxes().empty());
    EXPECT_EQ((std::vector<CDevice*>{device}), m_ui.logicEditor.EditedDevices());
    EXPECT_FALSE(device->m_logicLoaded);
    EXPECT_TRUE(device->m_logic.empty());
    ASSERT_EQ(1u, m_ui.document.Hints().size());
    EXPECT_EQ(10111u, m_ui.document.Hints()[0].hint);
    EXPECT_EQ(device, m_ui.document.Hints()[0].device);

    // No parameters, not connected: asked; No leaves everything, Yes takes the templates as they are.
    RunElsewhere("delete from DEVICELOGIC");
    // Logic is removed in the database and the device's flag is cleared to match, in the row and
    // in the object.
    RunElsewhere("update DEVICE set HAS_LOGIC = 0");
    device->m_hasLogic = 0;
    device->LinkDetectedDevice(nullptr);
    // With no answer queued the question is shown, the editor is not opened again and no row is
    // written.
    Tool()->CreateLogicByTemplate(*device);
    ASSERT_EQ(1u, m_ui.messageBoxes.Boxes().size());
    EXPECT_EQ(L"There are no logical parameters for data logger #KX-0012.\nCreate logical parameters by template?",
              m_ui.messageBoxes.Boxes()[0].text);
    EXPECT_EQ(1u, m_ui.logicEditor.EditedDevices().size());
    EXPECT_EQ(0, CommittedCount("select count(*) from DEVICELOGIC"));

    m_ui.messageBoxes.QueueAnswer(true);
    // Yes: ten rows are created, the flag is set in the row and in the object, and the editor
    // opens.
    Tool()->CreateLogicByTemplate(*device);
    EXPECT_EQ(2u, m_ui.logicEditor.EditedDevices().size());
    EXPECT_EQ(1, device->m_hasLogic);
    EXPECT_EQ(1, CommittedCount("select HAS_LOGIC from DEVICE"));
    const auto logic = Logic(L"KX-0012");
    EXPECT_EQ(10u, logic.size());
    // Channel2 is archival with unit 65535, the template's values, although its sensor is off.
    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{1, 65535}), logic.at(L"Channel2"));
    const auto events = m_ui.application.UserEvents();
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(L"Logical parameters for the data logger #KX-0012 created by template", events[0].text);

    // Without the right the editor does not open.
    m_ui.application.RefuseAction(L"DB_CONFIG");
    // The refused action keeps the count of edited devices at two.
    Tool()->CreateLogicByTemplate(*device);
    EXPECT_EQ(2u, m_ui.logicEditor.EditedDevices().size());
}

TEST_F(CDeviceSynchronizeToolTest, LogicIsLoadedOnceAndAParameterWithoutItsVariableStaysUnbound)
{
    auto logger = KX5Logger(L"KX-0013", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    CDevice* device = m_ui.document.Devices()[0].get();
    // Clears the loaded logic so that the next load reads the database.
    device->ClearLogic();
    // A logic row whose DEVVAR_ID 88888 matches no variable.
    RunElsewhere("insert into DEVICELOGIC (ID, DEVICE_ID, DEVVAR_ID, DEVVAR_INDEX, SHOWTEXT) values (99999, " +
                 std::to_string(device->m_id) + ", 88888, 0, 'Orphan')");

    ASSERT_TRUE(Tool()->LoadDeviceLogic(*device));
    EXPECT_TRUE(device->m_logicLoaded);
    // Ten template rows plus the orphan.
    ASSERT_EQ(11u, device->m_logic.size());
    for (const CDeviceLogic& logic : device->m_logic) {
        SCOPED_TRACE(logic.m_showText);
        if (logic.m_showText == L"Orphan") {
            // The unbound parameter keeps an empty variable with ID 0 and address -1.
            EXPECT_EQ(0, logic.m_variable.m_id);
            EXPECT_EQ(-1, logic.m_variable.m_varAddr);
        } else {
            EXPECT_EQ(logic.m_devVarId, logic.m_variable.m_id);
        }
    }
    // Finds the parameter by variable name and element index 2.
    EXPECT_EQ(L"aValue", device->FindLogicByVariableName(L"aValue", 2).m_variable.m_varName);

    RunElsewhere("delete from DEVICELOGIC");
    // Logic already loaded is not read again: the eleven rows still show although they were
    // deleted in the database.
    ASSERT_TRUE(Tool()->LoadDeviceLogic(*device));
    EXPECT_EQ(11u, device->m_logic.size());
}

TEST_F(CDeviceSynchronizeToolTest, TypeInfoDropsVanishedVariablesAndRefusesATypeWithoutInfo)
{
    auto logger = KX5Logger(L"KX-0014", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    const CDBDeviceTypeDescr row = StoredType(kKX5ModelName, L"1.0");
    const CDeviceTypeInfo stored = StoredInfo(row);
    ASSERT_NE(0, stored.m_dateTimeVariableId);

    // The date-time variable disappears from the database while the type row stays.
    RunElsewhere("delete from DEVVAR where VARNAME = 'Current date/time'");
    CDeviceType type(row);
    // SyncTypeInfo rereads the variables (seven now), clears the link to the missing one, writes
    // the info and leaves it marked unmodified.
    ASSERT_TRUE(Tool()->SyncTypeInfo(type));
    EXPECT_EQ(7u, type.m_variables.size());
    ASSERT_NE(nullptr, type.GetTypeInfo());
    EXPECT_EQ(0, type.GetTypeInfo()->m_dateTimeVariableId);
    EXPECT_EQ(0, type.GetTypeInfo()->m_modified);
    // The stored info matches: date-time link 0, label link kept.
    const CDeviceTypeInfo written = StoredInfo(row);
    EXPECT_EQ(0, written.m_dateTimeVariableId);
    EXPECT_EQ(stored.m_labelVariableId, written.m_labelVariableId);

    // Without binary data the type info cannot be synced, and the text goes to an error box.
    RunElsewhere("update SUPDEVTYPE set DATA = null");
    CDeviceType empty(row);
    auto tool = Tool();
    EXPECT_FALSE(tool->SyncTypeInfo(empty));
    const std::wstring text =
        L"No binary data for this type of devices. It is necessaty to synchronize the device type.";
    EXPECT_EQ(text, tool->GetErrorText());
    ASSERT_FALSE(m_ui.messageBoxes.Boxes().empty());
    EXPECT_EQ(text, m_ui.messageBoxes.Boxes().back().text);
    EXPECT_EQ(MessageBoxIcon::Error, m_ui.messageBoxes.Boxes().back().icon);
    // Shown, not logged.
    EXPECT_EQ(0u, m_ui.application.CountProgramLog(text));
}

TEST_F(CDeviceSynchronizeToolTest, MaintenanceDatabaseFailuresShowTheConnectionBoxWithoutAnErrorLine)
{
    auto logger = KX5Logger(L"KX-0017", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    CDevice* device = m_ui.document.Devices()[0].get();
    device->LinkDetectedDevice(nullptr);
    RunElsewhere("create exception E_KEEP 'kept'");
    RunElsewhere("grant usage on exception E_KEEP to public");
    // Deleting any DEVICE row now fails in the database.
    RunElsewhere("create trigger T_KEEP for DEVICE before delete as begin exception E_KEEP; end");

    m_ui.messageBoxes.QueueAnswer(true);
    EXPECT_FALSE(Tool()->DeleteLogger(*device));
    // A logger that is not in the database any more.
    CDevice gone(CDBDeviceDescr(4242, 1, L"GONE", 0, 0));
    // Creating logic for the missing device fails in the database too.
    Tool()->CreateLogicByTemplate(gone);

    const auto boxes = m_ui.messageBoxes.Boxes();
    ASSERT_EQ(3u, boxes.size());
    // Boxes 1 and 2 are the connection-error boxes, one per failure.
    for (std::size_t i : {1u, 2u}) {
        EXPECT_EQ(L"Database connection error", boxes[i].text);
        EXPECT_EQ(MessageBoxIcon::Error, boxes[i].icon);
    }
    // Each failure is counted once as a database error report, and neither adds a program log
    // line.
    EXPECT_EQ(2, m_ui.application.DatabaseErrorReports());
    EXPECT_EQ(0u, m_ui.application.CountProgramLog(L"Database connection error"));
    EXPECT_TRUE(m_ui.logicEditor.EditedDevices().empty());
    EXPECT_EQ(1, CommittedCount("select count(*) from DEVICE"));
    EXPECT_NE(nullptr, m_ui.document.FindDevice(device->m_id));
    EXPECT_TRUE(m_ui.application.UserEvents().empty());
}

TEST_F(CDeviceSynchronizeToolTest, LoggingPeriodInForceAtATime)
{
    m_now = Utc(2026, 3, 1, 10, 0, 0);
    auto logger = KX5Logger(L"KX-0015", L"");
    // First period, 7200, stored at 10:00.
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    m_now = Utc(2026, 3, 1, 12, 0, 0);
    logger->GetKX5Info()->Period = 600;
    // Second period, 600, stored at 12:00.
    ASSERT_TRUE(Tool()->SyncLoggingPeriod(*logger));
    const CDevice& device = *m_ui.document.Devices()[0];

    // A time before the first row reads the first period (9:00 gives 7200); a row's own time
    // already reads its period (12:00 gives 600).
    const std::vector<std::pair<int, std::int32_t>> cases = {{9, 7200}, {10, 7200}, {11, 7200}, {12, 600}, {13, 600}};
    for (const auto& [hour, period] : cases) {
        SCOPED_TRACE(hour);
        EXPECT_EQ(period, Tool()->ReadLoggingPeriod(device, Utc(2026, 3, 1, hour, 0, 0)));
    }
    // A device with no rows reads 0, and no box is shown.
    const CDevice unknown(CDBDeviceDescr(4242, 1, L"NONE", 0, 0));
    EXPECT_EQ(0, Tool()->ReadLoggingPeriod(unknown, m_now));
    EXPECT_TRUE(m_ui.messageBoxes.Boxes().empty());

    // A read the database refuses gives no period at all, never one of 0, once its box has told it.
    RunElsewhere("alter table ARCHPERIOD drop constraint PK_ARCHPERIOD");
    // Dropping the key and renaming DATETIME makes the period query fail.
    RunElsewhere("alter table ARCHPERIOD alter column DATETIME to REFUSED_BY_THE_TEST");
    EXPECT_EQ(std::nullopt, Tool()->ReadLoggingPeriod(device, m_now));
    const auto boxes = m_ui.messageBoxes.Boxes();
    ASSERT_EQ(1u, boxes.size());
    // The box text is resource 41304 formatted with the serial number.
    EXPECT_EQ(FormatResourceString(41304, L"KX-0015"), boxes[0].text);
    EXPECT_EQ(1, m_ui.application.DatabaseErrorReports());
}

TEST_F(CDeviceSynchronizeToolTest, StepsOnALoggerThatIsNotSynchronizedShowTheirBox)
{
    auto logger = KX5Logger(L"KX-0016", L"");
    auto tool = Tool();
    // Both steps fail on a logger with no device row; each shows a box, and the error text left is
    // the second step's.
    EXPECT_FALSE(tool->SyncLoggingPeriod(*logger));
    EXPECT_FALSE(tool->SyncLogic(*logger));
    const std::wstring text = L"Error. Data Logger #KX-0016 is not synchronized with the database.";
    EXPECT_EQ(text, tool->GetErrorText());
    ASSERT_EQ(2u, m_ui.messageBoxes.Boxes().size());
    EXPECT_EQ(text, m_ui.messageBoxes.Boxes()[1].text);
    EXPECT_EQ(0, CommittedCount("select count(*) from ARCHPERIOD"));
}

// The settings sheet's apply on a logger over a line: the write leaves the logger's profile without image
// bytes, and the logical parameters still follow what was written, with no error logged.
TEST_F(CDeviceSynchronizeToolTest, LogicFollowsTheSettingsJustWrittenToTheLogger)
{
    // Bus address of the emulated logger, used both by the emulator and by the detected device.
    constexpr std::uint8_t kAddress = 7;
    settings_test::SettingsImage image = settings_test::BuildImage(1, 1, 2);
    // Both channel blocks on "T" (the built image puts the second one at the next address); one channel in use.
    settings_test::Put16(image.bytes, image.headerLength + 16, kChannelAddress);
    exchange_test::EmulatedLine line;
    // The emulator answers as a KT-300 2.00 logger holding the image.
    line.emulator.AddDevice(std::make_unique<CEmuSettingsLogger>(
        kAddress, exchange_test::Identity("KT-300", "2.00", 1), 0, 0x0400, 0x10, image.bytes));
    auto logger = exchange_test::MakeDevice(line.Path(), kAddress, L"KT-300", L"2.00");
    logger->SetSerialNumber(L"KT-9");
    CDeviceExchangeService service;
    // Reading the settings fills the profile from emulated memory, so the sync sees a real image;
    // T1 ends up archival with unit 3.
    ASSERT_TRUE(service.ReadSettings(*logger));
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    ASSERT_EQ((std::pair<std::int32_t, std::int32_t>{1, 3}), Logic(L"KT-9").at(L"T1"));

    // A copy edited with a new period of 240 and unit 10 for channel 0.
    CDeviceProfile edited = *logger->GetProfile();
    edited.Body.Period = 240;
    edited.Body.Channels[0].Unit = 10;
    ASSERT_TRUE(service.WriteSettings(*logger, edited));
    auto tool = Tool();
    // SyncLogic must take the written values: T1 with unit 10, a period row of 240, and no error
    // line in the program log.
    EXPECT_TRUE(tool->SyncLogic(*logger)) << tool->GetErrorText();

    EXPECT_EQ((std::pair<std::int32_t, std::int32_t>{1, 10}), Logic(L"KT-9").at(L"T1"));
    EXPECT_EQ((std::vector<std::int32_t>{240}), Committed("select PERIOD from ARCHPERIOD where PERIOD = 240"));
    EXPECT_EQ(0u, m_ui.application.CountProgramLog(L"ERROR: ")) << "an error after a successful write";
}

TEST_F(CDeviceSynchronizeToolTest, StepsThatCannotRunSayWhy)
{
    auto tool = Tool();
    // A null logger gives its own text.
    EXPECT_FALSE(tool->Synchronize(nullptr));
    EXPECT_EQ(L"No data logger was given to synchronise with the database", tool->GetErrorText());

    // A logger of the database whose settings were never read from it.
    auto logger = KTLogger(L"KT-8", L"");
    ASSERT_TRUE(Tool()->Synchronize(logger.get()));
    // Reset clears the profile as if it had never been read; SyncLogic on the already stored
    // logger then fails with that text.
    logger->GetProfile()->Reset();
    EXPECT_FALSE(tool->SyncLogic(*logger));
    EXPECT_EQ(L"The settings of data logger #KT-8 were never read from it", tool->GetErrorText());
}
