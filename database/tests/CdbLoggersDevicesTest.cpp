// Tests of the labels, device types, devices, label links and variables access of the data-access object on
// the embedded engine.
#include "database/CdbLoggers.h"

#include "database/tests/CdbLoggersFixture.h"
#include "testing/timezone/ScopedTimeZone.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Reads the whole memory file from its start; an empty file gives an empty vector without calling
// Read.
std::vector<unsigned char> Bytes(CBinaryData& data)
{
    CMemFile& file = data.GetMemFile();
    std::vector<unsigned char> bytes(static_cast<std::size_t>(file.GetLength()));
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), bytes.size());
    return bytes;
}

// Truncates the file before writing, so the new bytes replace the old ones instead of following
// them.
void SetBytes(CBinaryData& data, const std::vector<unsigned char>& bytes)
{
    CMemFile& file = data.GetMemFile();
    file.SetLength(0);
    file.SeekToBegin();
    file.Write(bytes.data(), bytes.size());
}

// A device-label link from its device, label, active flag and begin and end times; an end of 0
// stands for a link that has not ended.
CDBDeviceLabelDescr Link(std::int32_t deviceId, std::int32_t labelId, std::int32_t isActive, CTime begin,
    CTime end)
{
    CDBDeviceLabelDescr link;
    link.m_deviceId = deviceId;
    link.m_labelId = labelId;
    link.m_isActive = isActive;
    link.m_beginTime = begin;
    link.m_endTime = end;
    return link;
}

class CdbLoggersDevicesTest : public CdbLoggersFixture
{
protected:
    // Adds a label and expects an id above 0; the id is answered even when the check fails.
    std::int32_t AddLabel(const std::wstring& text)
    {
        const std::int32_t id = m_db.AddLabel(CDBLabelDescr(0, text));
        EXPECT_GT(id, 0);
        return id;
    }

    std::int32_t AddDevice(const std::wstring& serialNo, std::int32_t typeId = 1, std::uint16_t state = 0)
    {
        // A device with no logic: the last constructor argument is the logic flag, as the update
        // check in DevicesAreListedBySerialNumberAndUpdatedByIdAlone shows.
        const std::int32_t id = m_db.AddDevice(CDBDeviceDescr(0, typeId, serialNo, state, 0));
        EXPECT_GT(id, 0);
        return id;
    }

    std::int32_t SaveType(const std::wstring& name, const std::wstring& version, std::int32_t protocolVers = 4)
    {
        // Saves a type that has variables and no template; SaveDeviceType commits on its own, as
        // the committed count right after SaveType shows.
        CDBDeviceTypeDescr type(0, protocolVers, name, version, 1, 0);
        const std::int32_t id = m_db.SaveDeviceType(type);
        EXPECT_GT(id, 0);
        return id;
    }
};

TEST_F(CdbLoggersDevicesTest, LabelsAreFoundByTextListedByTextAndDeleted)
{
    const std::int32_t pork = AddLabel(L"Pork");
    const std::int32_t beef = AddLabel(L"Beef");

    CDBLabelDescrList labels;
    labels.AddTail(CDBLabelDescr(99, L"kept"));
    ASSERT_TRUE(m_db.GetLabels(labels));
    // The preset row stays first, then the labels by text: "Beef" before "Pork".
    EXPECT_EQ(Column(labels, &CDBLabelDescr::m_label), (std::vector<std::wstring>{L"kept", L"Beef", L"Pork"}));
    EXPECT_EQ(Column(labels, &CDBLabelDescr::m_id), (std::vector<std::int32_t>{99, beef, pork}));

    CDBLabelDescr found;
    ASSERT_TRUE(m_db.GetLabelByText(L"Pork", found));
    EXPECT_EQ(found.m_id, pork);
    EXPECT_EQ(found.m_label, L"Pork");
    CDBLabelDescr missing(0, L"preset");
    // The lookup is case sensitive: "pork" finds nothing, answers true and leaves the preset id
    // and text.
    ASSERT_TRUE(m_db.GetLabelByText(L"pork", missing));
    EXPECT_EQ(missing.m_id, 0);
    EXPECT_EQ(missing.m_label, L"preset");

    // The text identifies a label: a second one is refused.
    EXPECT_EQ(m_db.AddLabel(CDBLabelDescr(0, L"Pork")), 0);

    ASSERT_TRUE(m_db.DeleteLabel(pork));
    // Deleting a label that is already gone still answers true.
    EXPECT_TRUE(m_db.DeleteLabel(pork));
    CDBLabelDescrList left;
    ASSERT_TRUE(m_db.GetLabels(left));
    EXPECT_EQ(Column(left, &CDBLabelDescr::m_id), (std::vector<std::int32_t>{beef}));
}

// Texts the caller tells apart that the unique key does not: the refusal names the clash in an error line.
TEST_F(CdbLoggersDevicesTest, InsertRefusedByAUniqueKeyTheCallerCannotSeeIsLogged)
{
    // Each case stores a text, then adds one the caller sees as different but the key treats as
    // the same.
    const struct
    {
        const char* name;
        std::wstring stored;
        std::wstring clashing;
        std::wstring shownValue;
    } cases[] = {
        {"trailing blank", L"pad", L"pad ", L"'pad"},
        {"same text in code page 1251", L"a\u65E5", L"a\u20BF", L"'a?'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_GT(AddLabel(c.stored), 0);
        ClearLines();
        EXPECT_EQ(m_db.AddLabel(CDBLabelDescr(0, c.clashing)), 0);
        std::wstring error;
        for (const std::wstring& line : Lines()) {
            // The last line mentioning a duplicate is taken as the refusal.
            if (line.find(L"duplicate") != std::wstring::npos)
                error = line;
        }
        // The line names the constraint, the column and the clashing value.
        EXPECT_NE(error.find(L"UNQ_LABEL"), std::wstring::npos) << error;
        EXPECT_NE(error.find(L"\"LABEL\""), std::wstring::npos) << error;
        EXPECT_NE(error.find(c.shownValue), std::wstring::npos) << error;
    }
}

TEST_F(CdbLoggersDevicesTest, TextsWithQuotesAreStoredExactlyAndUnstorableCharactersAsQuestionMarks)
{
    const struct
    {
        std::wstring typed;
        std::wstring stored;
    } cases[] = {
        {L"O'Brien", L"O'Brien"},
        {L"м'ясо", L"м'ясо"},
        {L"''", L"''"},
        {L"'; delete --", L"'; delete --"},
        {L"%id% %id1%", L"%id% %id1%"},
        {L"a\u65E5b\u20BF", L"a?b?"},
    };
    for (const auto& c : cases) {
        // The trace shows the case's index, taken from its address in the array.
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        const std::int32_t label = AddLabel(c.typed);
        CDBLabelDescr readLabel;
        // Each lookup uses the expected stored text, so the last case finds "a?b?", not the typed
        // text.
        ASSERT_TRUE(m_db.GetLabelByText(c.stored, readLabel));
        EXPECT_EQ(readLabel.m_id, label);
        EXPECT_EQ(readLabel.m_label, c.stored);

        const std::int32_t device = AddDevice(c.typed);
        CDBDeviceDescr readDevice;
        ASSERT_TRUE(m_db.GetDeviceBySerialNo(c.stored, readDevice));
        EXPECT_EQ(readDevice.m_id, device);
        EXPECT_EQ(readDevice.m_serialNo, c.stored);

        // The version adds a quote after the name, so two quoted texts go into one statement.
        CDBDeviceTypeDescr type(0, 1, c.typed, c.typed + L"'", 0, 0);
        const std::int32_t typeId = m_db.SaveDeviceType(type);
        ASSERT_GT(typeId, 0);
        CDBDeviceTypeDescr readType;
        ASSERT_TRUE(m_db.FindDeviceType(c.stored, c.stored + L"'", readType));
        EXPECT_EQ(readType.m_id, typeId);
        EXPECT_EQ(readType.m_devName, c.stored);
        EXPECT_EQ(readType.m_devVers, c.stored + L"'");

        // Arguments are id, type, name, value type, size, address and writable flag, as
        // VariablesOfATypeAreStoredUpdatedAndDeletedTogether shows.
        CDBDevVarDescr variable(0, typeId, c.typed, 1, 2, 3, 0);
        variable.m_showText = c.typed + L"'";
        variable.m_id = m_db.AddDevVar(variable);
        ASSERT_GT(variable.m_id, 0);
        CDBRowList<CDBDevVarDescr> variables;
        ASSERT_TRUE(m_db.GetDevVars(typeId, variables));
        ASSERT_EQ(variables.GetCount(), 1u);
        EXPECT_EQ(variables.begin()->m_varName, c.stored);
        EXPECT_EQ(variables.begin()->m_showText, c.stored + L"'");

        // The updates carry the texts the same way.
        type.m_id = typeId;
        type.m_devName = c.typed + L"2";
        EXPECT_EQ(m_db.UpdateDeviceType(type), typeId);
        // UpdateDeviceType leaves its change pending, as DeviceTypeChangesWaitForACommit shows, so
        // it is committed before the read.
        ASSERT_TRUE(m_db.GetConnection().Commit());
        ASSERT_TRUE(m_db.GetDeviceType(typeId, readType));
        EXPECT_EQ(readType.m_devName, c.stored + L"2");
        variable.m_varName = c.typed + L"3";
        EXPECT_EQ(m_db.UpdateDevVar(variable), variable.m_id);
        variables.RemoveAll();
        ASSERT_TRUE(m_db.GetDevVars(typeId, variables));
        EXPECT_EQ(variables.begin()->m_varName, c.stored + L"3");
        readDevice.m_serialNo = c.typed + L"4";
        EXPECT_EQ(m_db.UpdateDevice(readDevice), device);
        ASSERT_TRUE(m_db.GetDevice(device, readDevice));
        EXPECT_EQ(readDevice.m_serialNo, c.stored + L"4");
    }
}

TEST_F(CdbLoggersDevicesTest, SerialNumberLookupRefusesMoreThanSixteenCharacters)
{
    const std::wstring sixteen = L"ABCDEFGHIJKLMNOP";
    // State 65535 is the largest value of the 16-bit state word.
    const std::int32_t device = AddDevice(sixteen, 3, 65535);
    CDBDeviceDescr found;
    ASSERT_TRUE(m_db.GetDeviceBySerialNo(sixteen, found));
    EXPECT_EQ(found.m_id, device);
    EXPECT_EQ(found.m_devTypeId, 3);
    EXPECT_EQ(found.m_state, 65535);
    // The serial number is quoted in the lookup's statement.
    EXPECT_NE(m_db.GetQueryText().find(L"'" + sixteen + L"'"), std::wstring::npos);

    ClearLines();
    const std::wstring seventeen = sixteen + L"Q";
    // A serial number of 17 characters is refused before any statement: the query text stays, the
    // output keeps its preset fields and one error line names the limit.
    const std::wstring query = m_db.GetQueryText();
    CDBDeviceDescr untouched(7, 8, L"kept", 9, 1);
    EXPECT_FALSE(m_db.GetDeviceBySerialNo(seventeen, untouched));
    EXPECT_EQ(m_db.GetQueryText(), query);
    EXPECT_EQ(untouched.m_id, 7);
    EXPECT_EQ(untouched.m_serialNo, L"kept");
    std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(L"ERROR"), std::wstring::npos);
    EXPECT_NE(lines[0].find(L"The length of the serial number 'ABCDEFGHIJKLMNOPQ' exceeds the maximum (16 characters)"),
        std::wstring::npos);

    // No row has such a serial number: true, and the preset id stays 0.
    CDBDeviceDescr none;
    // No such serial number: the lookup still answers true and the preset id stays 0.
    ASSERT_TRUE(m_db.GetDeviceBySerialNo(L"NOSUCH", none));
    EXPECT_EQ(none.m_id, 0);

    // Storing one is refused by the engine, with its message in the log.
    ClearLines();
    // Adding and updating with 17 characters are not checked beforehand; the engine refuses them
    // and its message is logged.
    EXPECT_EQ(m_db.AddDevice(CDBDeviceDescr(0, 1, seventeen, 0, 0)), 0);
    EXPECT_EQ(m_db.UpdateDevice(CDBDeviceDescr(device, 1, seventeen, 0, 0)), 0);
    EXPECT_FALSE(Lines().empty());
    // Neither refused write left a row or changed the stored serial number.
    EXPECT_EQ(CommittedCount("select count(*) from DEVICE"), 1);
    ASSERT_TRUE(m_db.GetDevice(device, found));
    EXPECT_EQ(found.m_serialNo, sixteen);
}

TEST_F(CdbLoggersDevicesTest, DevicesAreListedBySerialNumberAndUpdatedByIdAlone)
{
    const std::int32_t b = AddDevice(L"B-2", 1, 0x8001);
    const std::int32_t a = AddDevice(L"A-1", 2);
    const std::int32_t c = AddDevice(L"C-3", 1);

    CDBRowList<CDBDeviceDescr> all;
    ASSERT_TRUE(m_db.GetDevices(all));
    // Listed by serial number: A-1, B-2, C-3, whatever order they were added in.
    EXPECT_EQ(Column(all, &CDBDeviceDescr::m_id), (std::vector<std::int32_t>{a, b, c}));
    // 0x8001 has the top bit of the 16-bit word set; it is stored and read back as 32769, not as a
    // negative number.
    EXPECT_EQ(std::next(all.begin())->m_state, 0x8001);
    // The state word is stored as its unsigned value.
    EXPECT_EQ(Committed("select STATE from DEVICE where SERIAL_NO = 'B-2'"), (std::vector<std::int32_t>{0x8001}));

    CDBRowList<CDBDeviceDescr> ofType;
    // Only the devices of type 1, again by serial number.
    ASSERT_TRUE(m_db.GetDevicesByType(1, ofType));
    EXPECT_EQ(Column(ofType, &CDBDeviceDescr::m_serialNo), (std::vector<std::wstring>{L"B-2", L"C-3"}));

    // The update replaces type, state and logic flag of the row with that id; UpdateDevice answers
    // the id.
    EXPECT_EQ(m_db.UpdateDevice(CDBDeviceDescr(a, 5, L"A-1", 12, 1)), a);
    CDBDeviceDescr device;
    ASSERT_TRUE(m_db.GetDevice(a, device));
    EXPECT_EQ(device.m_devTypeId, 5);
    EXPECT_EQ(device.m_state, 12);
    EXPECT_EQ(device.m_hasLogic, 1);

    // An id no row has: the statement succeeds and answers that id.
    EXPECT_EQ(m_db.UpdateDevice(CDBDeviceDescr(9999, 5, L"Z-9", 0, 0)), 9999);
    CDBDeviceDescr missing(0, 0, L"preset", 0, 0);
    ASSERT_TRUE(m_db.GetDevice(9999, missing));
    EXPECT_EQ(missing.m_serialNo, L"preset");
}

TEST_F(CdbLoggersDevicesTest, DeviceTypeWithoutBytesKeepsDataNullAndReadsBackWithoutBytes)
{
    // A type saved without bytes stores DATA as NULL.
    const std::int32_t id = SaveType(L"KT-100", L"1.02", 7);
    EXPECT_EQ(CommittedCount("select count(*) from SUPDEVTYPE where DATA is null"), 1);

    CDBDeviceTypeDescr type;
    // GetDeviceType reads no bytes: the preset bytes come back empty.
    SetBytes(type, {1, 2, 3});
    ASSERT_TRUE(m_db.GetDeviceType(id, type));
    EXPECT_EQ(type.m_id, id);
    EXPECT_EQ(type.m_protocolVers, 7);
    EXPECT_EQ(type.m_devName, L"KT-100");
    EXPECT_EQ(type.m_devVers, L"1.02");
    EXPECT_EQ(type.m_hasVars, 1);
    EXPECT_EQ(type.m_hasTemplate, 0);
    EXPECT_TRUE(Bytes(type).empty());

    // A NULL DATA leaves the caller's bytes as they were.
    SetBytes(type, {4, 5});
    // LoadDeviceTypeData of a NULL DATA leaves the caller's bytes as they were and answers true.
    ASSERT_TRUE(m_db.LoadDeviceTypeData(type));
    EXPECT_EQ(Bytes(type), (std::vector<unsigned char>{4, 5}));

    CDBDeviceTypeDescr missing(0, 0, L"preset", L"", 0, 0);
    // A missing id, and a known name with another version, both answer true and leave the preset
    // name.
    ASSERT_TRUE(m_db.GetDeviceType(id + 1, missing));
    ASSERT_TRUE(m_db.FindDeviceType(L"KT-100", L"1.01", missing));
    EXPECT_EQ(missing.m_devName, L"preset");
    missing.m_id = id + 1;
    // Loading the bytes of an id no row has answers false.
    EXPECT_FALSE(m_db.LoadDeviceTypeData(missing));
}

TEST_F(CdbLoggersDevicesTest, DeviceTypeBytesAreSavedInChunksAndReplacedOnUpdate)
{
    std::vector<unsigned char> bytes(1000);
    // Each byte is i * 7 cut to eight bits: position 40 gives 280, stored as 24.
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(i * 7);
    CDBDeviceTypeDescr type(0, 4, L"AR-100", L"1.00", 1, 1);
    SetBytes(type, bytes);
    const std::int32_t id = m_db.SaveDeviceType(type);
    ASSERT_GT(id, 0);
    // SaveDeviceType answers the new id but leaves the caller's m_id at 0.
    EXPECT_EQ(type.m_id, 0);

    CDBDeviceTypeDescr read;
    ASSERT_TRUE(m_db.FindDeviceType(L"AR-100", L"1.00", read));
    EXPECT_EQ(read.m_id, id);
    // FindDeviceType reads no bytes either; only LoadDeviceTypeData brings them, replacing the
    // preset {9}.
    EXPECT_TRUE(Bytes(read).empty());
    SetBytes(read, {9});
    ASSERT_TRUE(m_db.LoadDeviceTypeData(read));
    EXPECT_EQ(Bytes(read), bytes);

    // An update with bytes replaces them; one without keeps the stored ones.
    type.m_id = id;
    type.m_protocolVers = 5;
    // An update with bytes replaces the stored bytes.
    SetBytes(type, {0, 0, 1});
    EXPECT_EQ(m_db.SaveDeviceType(type), id);
    ASSERT_TRUE(m_db.LoadDeviceTypeData(read));
    EXPECT_EQ(Bytes(read), (std::vector<unsigned char>{0, 0, 1}));
    // A save with no bytes keeps the stored bytes and still changes the other fields.
    CDBDeviceTypeDescr withoutBytes(id, 6, L"AR-100", L"1.00", 1, 1);
    EXPECT_EQ(m_db.SaveDeviceType(withoutBytes), id);
    ASSERT_TRUE(m_db.LoadDeviceTypeData(read));
    EXPECT_EQ(Bytes(read), (std::vector<unsigned char>{0, 0, 1}));
    ASSERT_TRUE(m_db.GetDeviceType(id, read));
    EXPECT_EQ(read.m_protocolVers, 6);
    // GetDeviceType again reads the fields without the bytes.
    EXPECT_TRUE(Bytes(read).empty());

    SaveType(L"AA", L"1");
    CDBRowList<CDBDeviceTypeDescr> types;
    ASSERT_TRUE(m_db.GetDeviceTypes(types));
    // Types are listed by name: "AA" before "AR-100".
    EXPECT_EQ(Column(types, &CDBDeviceTypeDescr::m_devName), (std::vector<std::wstring>{L"AA", L"AR-100"}));
    EXPECT_EQ(std::next(types.begin())->m_protocolVers, 6);
}

TEST_F(CdbLoggersDevicesTest, DeviceTypeChangesWaitForACommit)
{
    // AddDeviceType leaves the insert uncommitted, unlike SaveDeviceType.
    const std::int32_t id = m_db.AddDeviceType(CDBDeviceTypeDescr(0, 1, L"KT-200", L"2.10", 0, 0));
    ASSERT_GT(id, 0);
    EXPECT_EQ(CommittedCount("select count(*) from SUPDEVTYPE"), 0);
    ASSERT_TRUE(m_db.GetConnection().Commit());
    EXPECT_EQ(CommittedCount("select count(*) from SUPDEVTYPE"), 1);

    EXPECT_EQ(m_db.UpdateDeviceType(CDBDeviceTypeDescr(id, 2, L"KT-200", L"2.10", 1, 1)), id);
    EXPECT_EQ(Committed("select PROTOCOL_VERS from SUPDEVTYPE"), (std::vector<std::int32_t>{1}));
    // Rolling back drops the pending update, so the committed protocol version stays 1.
    ASSERT_TRUE(m_db.GetConnection().Rollback());
    EXPECT_EQ(Committed("select PROTOCOL_VERS from SUPDEVTYPE"), (std::vector<std::int32_t>{1}));
}

TEST_F(CdbLoggersDevicesTest, FailedSaveDeviceTypeRollsBackItsOwnStatementsOnly)
{
    const std::int32_t existing = SaveType(L"KT-100", L"1.02", 4);
    // Work an earlier call left uncommitted.
    ASSERT_GT(m_db.AddLabel(CDBLabelDescr(0, L"committed")), 0);
    // The logic row added with false stays uncommitted, and the failed saves below must keep it.
    ASSERT_GT(m_db.AddDevLogic(CDBDevLogicDescr(0, 1, 2, 0, L"pending", 1, 1), false), 0);

    // A second type with the same name and version is refused by the key, with one line naming the clash.
    ClearLines();
    CDBDeviceTypeDescr duplicate(0, 9, L"KT-100", L"1.02", 0, 0);
    // Same name and version as a stored type: the key refuses it with one line naming
    // UNQ_SUPDEVTYPE.
    EXPECT_EQ(m_db.SaveDeviceType(duplicate), 0);
    const std::vector<std::wstring> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(L"UNQ_SUPDEVTYPE"), std::wstring::npos) << lines[0];

    // Without the DATA column the blob write fails after the insert or update has run.
    RunElsewhere("alter table SUPDEVTYPE drop DATA");
    ClearLines();
    CDBDeviceTypeDescr added(0, 5, L"KT-300", L"3.00", 0, 0);
    SetBytes(added, {1, 2, 3});
    // Both the insert with bytes and the update with bytes answer 0 and log their failure.
    EXPECT_EQ(m_db.SaveDeviceType(added), 0);
    CDBDeviceTypeDescr changed(existing, 8, L"KT-100 renamed", L"1.02", 1, 1);
    SetBytes(changed, {4});
    EXPECT_EQ(m_db.SaveDeviceType(changed), 0);
    EXPECT_FALSE(Lines().empty());

    // After a commit only the first type remains, with its first name and version: the failed
    // saves undid their own rows, while the pending logic row survived.
    ASSERT_TRUE(m_db.GetConnection().Commit());
    CDBRowList<CDBDeviceTypeDescr> types;
    ASSERT_TRUE(m_db.GetDeviceTypes(types));
    ASSERT_EQ(types.GetCount(), 1u);
    EXPECT_EQ(types.begin()->m_devName, L"KT-100");
    EXPECT_EQ(types.begin()->m_protocolVers, 4);
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELOGIC where SHOWTEXT = 'pending'"), 1);
}

// Reproduces a save that kept failing: a refused batch left the write transaction started, and the connection
// check after the error report closed it, so the next save's commit reported changes lost that never existed.
TEST_F(CdbLoggersDevicesTest, SaveAfterARefusedBatchAndAReconnectionIsStored)
{
    const struct
    {
        const char* name;
        std::function<bool(std::int32_t)> refused;
    } cases[] = {
        {"type update refused by a trigger",
         [this](std::int32_t id) {
             // A trigger that refuses every update of SUPDEVTYPE, so the save's update fails.
             RunElsewhere("create exception REFUSE_TYPE 'refused'");
             RunElsewhere("create trigger REFUSE_TYPE for SUPDEVTYPE before update as "
                          "begin exception REFUSE_TYPE; end");
             CDBDeviceTypeDescr type(id, 4, L"KT-100", L"1.02", 1, 1);
             SetBytes(type, {7});
             const bool saved = m_db.SaveDeviceType(type) != 0;
             // The trigger and exception are dropped at once, so the save after the reconnection
             // is not refused.
             RunElsewhere("drop trigger REFUSE_TYPE");
             RunElsewhere("drop exception REFUSE_TYPE");
             return saved;
         }},
        {"type parts whose work fails",
         [this](std::int32_t id) {
             // The test expects this unit to fail, so ChangeDeviceTypeParts answers false and its
             // work is undone.
             return m_db.ChangeDeviceTypeParts(id, [this, id] {
                 return m_db.DeleteDevVars(id) && m_db.UpdateDeviceType(CDBDeviceTypeDescr(0, 0, L"", L"", 0, 0)) != 0;
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a single type.
        RunElsewhere("delete from SUPDEVTYPE");
        const std::int32_t id = SaveType(L"KT-100", L"1.02", 4);
        EXPECT_FALSE(c.refused(id));
        // The refusal must leave no transaction with pending changes, so the close below finds
        // nothing to lose.
        EXPECT_FALSE(m_db.GetConnection().HasPendingChanges());
        // The error report's connection check.
        ASSERT_TRUE(m_db.GetConnection().Close());
        ASSERT_TRUE(m_db.GetConnection().IsConnected(true));

        CDBDeviceTypeDescr changed(id, 5, L"KT-100", L"1.02", 1, 0);
        SetBytes(changed, {1, 2});
        // The save after the reconnection goes through and commits: the committed protocol version
        // is 5 and the bytes read back.
        EXPECT_EQ(m_db.SaveDeviceType(changed), id);
        EXPECT_EQ(Committed("select PROTOCOL_VERS from SUPDEVTYPE"), (std::vector<std::int32_t>{5}));
        CDBDeviceTypeDescr read(id, 0, L"", L"", 0, 0);
        ASSERT_TRUE(m_db.LoadDeviceTypeData(read));
        EXPECT_EQ(Bytes(read), (std::vector<unsigned char>{1, 2}));
    }
}

// Reproduces a logging period, a label and a setting that failed to be stored after their attachment was lost: the
// write made once more on a new attachment met the key that the lost attachment's work still held, as a server that
// has not ended that work yet holds it, and the engine refused it at once as a duplicate. The write is made again
// after the conflict pause, by which the other transaction has been rolled back. Another attachment of the test holds
// the key, and the object's attachment is ended before the write, which then loses it.
TEST_F(CdbLoggersDevicesTest, AWriteMadeAgainOnANewAttachmentWaitsForTheKeyTheLostOneHeld)
{
    const std::int32_t deviceId = AddDevice(L"000123");
    const std::string device = std::to_string(deviceId);
    // The database file's own table, which the schema scripts leave out.
    RunElsewhere("create table OPTIONS (NAME varchar(64) character set WIN1251 not null primary key, "
                 "DATA varchar(255) character set WIN1251)");
    RunElsewhere("grant all on OPTIONS to public");
    // Each case has the row another transaction holds, the object's write that meets its key, and
    // a count of the rows that write must leave.
    const struct {
        const char* name;
        std::string hold;
        std::function<bool()> write;
        std::string stored;
    } cases[] = {
        {"logging period",
         "insert into ARCHPERIOD (DEVICE_ID, DATETIME, PERIOD) values (" + device + ", '2026-12-01 10:00:00', 30)",
         [&] {
             CDBArchPeriodDescr period;
             period.m_deviceId = deviceId;
             period.m_dateTime = Utc(2026, 12, 1, 10, 0);
             period.m_period = 60;
             return m_db.AddArchPeriod(period);
         },
         "select count(*) from ARCHPERIOD where DEVICE_ID = " + device + " and PERIOD = 60"},
        {"label", "insert into LABEL (ID, LABEL) values (999, 'held')",
         [&] { return m_db.AddLabel(CDBLabelDescr(0, L"held")) != 0; },
         "select count(*) from LABEL where LABEL = 'held' and ID <> 999"},
        {"setting", "insert into OPTIONS (NAME, DATA) values ('HELD', 'old')",
         [&] { return m_db.SetOption(L"HELD", L"new"); },
         "select count(*) from OPTIONS where NAME = 'HELD' and DATA = 'new'"},
    };
    m_db.GetConnection().SetProbeInterval(std::chrono::hours(1));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Another attachment's transaction inserts the clashing row and stays open, holding the
        // key.
        FBC::Transaction holder = FBC::TransactionFactory(m_temp.Database(), 0, 1, 1, 0);
        holder->Start();
        FBC::StatementFactory(m_temp.Database(), holder)->Execute(c.hold);
        int pauses = 0;
        // The conflict pause rolls back the holder, freeing the key for the write made after the
        // pause, and counts how often it is called.
        m_db.SetConflictPause([&](std::chrono::milliseconds) {
            ++pauses;
            holder->Rollback();
        });
        // Connected before the kill, so that the object's attachment is among those ended.
        ASSERT_TRUE(m_db.GetConnection().IsConnected(false));
        const std::uint64_t lost = m_db.GetConnection().GetLostAttachmentCount();
        // Ends the attachments other than the fixture's own, which takes the object's attachment
        // and its work with it.
        KillOtherAttachments(m_temp.Database());

        // The write finds its attachment lost, runs again on a new one, meets the held key, pauses
        // once and then succeeds.
        EXPECT_TRUE(c.write());
        // Exactly one lost attachment was counted for this write.
        EXPECT_EQ(lost + 1, m_db.GetConnection().GetLostAttachmentCount());
        EXPECT_EQ(1, pauses);
        EXPECT_EQ(1, CommittedCount(c.stored));
        // The pause handler captures this iteration's holder and counter by reference, so it is
        // reset before they go out of scope.
        m_db.SetConflictPause({});
    }
}

TEST_F(CdbLoggersDevicesTest, OnlyCurrentLabelLinksAreListed)
{
    // A non-UTC local zone shows that link times go into statements as their UTC clock time: the
    // query text below repeats the Utc value.
    const ScopedTimeZone zone("EET-2");
    const std::int32_t device = AddDevice(L"S-1");
    const std::int32_t other = AddDevice(L"S-2");
    const std::int32_t pork = AddLabel(L"Pork");
    const std::int32_t beef = AddLabel(L"Beef");
    const CTime begin = Utc(2012, 1, 7, 9, 5, 3);
    const CTime change = Utc(2012, 3, 4, 23, 30, 0);

    CDBDeviceLabelDescr first = Link(device, pork, 1, begin, 0);
    first.m_id = m_db.AddDeviceLabel(first);
    ASSERT_GT(first.m_id, 0);
    EXPECT_NE(m_db.GetQueryText().find(L"'07.01.2012 09:05:03.0000'"), std::wstring::npos);

    // The label changes: the current link ends and a new one begins.
    first.m_isActive = 0;
    first.m_endTime = change;
    EXPECT_EQ(m_db.UpdateDeviceLabel(first), first.m_id);
    EXPECT_NE(m_db.GetQueryText().find(L"'04.03.2012 23:30:00.0000'"), std::wstring::npos);
    CDBRowList<CDBDeviceLabelDescr> links;
    ASSERT_TRUE(m_db.GetDeviceLabels(device, links));
    EXPECT_TRUE(links.IsEmpty());

    // The device's new link begins when the old one ended.
    const std::int32_t second = m_db.AddDeviceLabel(Link(device, beef, 1, change, 0));
    ASSERT_GT(second, 0);
    const std::int32_t third = m_db.AddDeviceLabel(Link(other, pork, 1, begin, 0));
    ASSERT_GT(third, 0);

    ASSERT_TRUE(m_db.GetDeviceLabels(device, links));
    ASSERT_EQ(links.GetCount(), 1u);
    const CDBDeviceLabelDescr& current = *links.begin();
    EXPECT_EQ(current.m_id, second);
    EXPECT_EQ(current.m_deviceId, device);
    EXPECT_EQ(current.m_labelId, beef);
    EXPECT_EQ(current.m_isActive, 1);
    EXPECT_EQ(current.m_beginTime, change);
    // An open link reads back with end time 0.
    EXPECT_EQ(current.m_endTime, 0);

    CDBRowList<CDBDeviceLabelDescr> ofPork;
    // The pork link of the first device has ended, so only the other device's link is listed.
    ASSERT_TRUE(m_db.GetLabelDevices(pork, ofPork));
    EXPECT_EQ(Column(ofPork, &CDBDeviceLabelDescr::m_id), (std::vector<std::int32_t>{third}));
    CDBRowList<CDBDeviceLabelDescr> active;
    // The active links of all devices: the new beef link and the other device's pork link.
    ASSERT_TRUE(m_db.GetDeviceLabelsByState(active));
    EXPECT_EQ(Column(active, &CDBDeviceLabelDescr::m_id), (std::vector<std::int32_t>{second, third}));
    EXPECT_EQ(std::next(active.begin())->m_beginTime, begin);
    // The end time is stored as written in the update.
    EXPECT_EQ(Committed("select count(*) from DEVICELABEL where END_TIME = '04.03.2012 23:30:00'"),
        (std::vector<std::int32_t>{1}));
}

TEST_F(CdbLoggersDevicesTest, TimeOutsideTheDatabaseRangeIsRefusedBeforeAnyStatement)
{
    const std::int32_t device = AddDevice(L"S-1");
    const std::int32_t label = AddLabel(L"Pork");
    const CTime tooLate = Utc(10000, 1, 1, 0, 0, 0);
    // A time before the earliest database timestamp.
    const CTime tooEarly = -3'000'000'000'000LL;
    const struct
    {
        const char* name;
        std::function<std::int32_t(CdbLoggers&)> call;
    } cases[] = {
        {"add, begin", [&](CdbLoggers& db) { return db.AddDeviceLabel(Link(device, label, 1, tooLate, 0)); }},
        {"add, end", [&](CdbLoggers& db) { return db.AddDeviceLabel(Link(device, label, 0, 0, tooEarly)); }},
        {"update", [&](CdbLoggers& db) {
             // An update with id 1 is refused before any statement, whether or not a row has that
             // id.
             CDBDeviceLabelDescr link = Link(device, label, 0, 0, tooLate);
             link.m_id = 1;
             return db.UpdateDeviceLabel(link);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLines();
        const std::wstring query = m_db.GetQueryText();
        EXPECT_EQ(c.call(m_db), 0);
        // An unchanged query text shows the refusal came before any statement; each case writes
        // one error line.
        EXPECT_EQ(m_db.GetQueryText(), query);
        const std::vector<std::wstring> lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(L"ERROR"), std::wstring::npos);
        EXPECT_NE(lines[0].find(L"outside the range of database timestamps"), std::wstring::npos);
    }
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELABEL"), 0);
}

TEST_F(CdbLoggersDevicesTest, VariablesOfATypeAreStoredUpdatedAndDeletedTogether)
{
    // An address of -1 and a writable flag of 0 must read back as stored.
    CDBDevVarDescr noAddress(0, 1, L"Serial", 9, 16, -1, 0);
    noAddress.m_id = m_db.AddDevVar(noAddress);
    ASSERT_GT(noAddress.m_id, 0);
    // A writable variable at address 0x120.
    const std::int32_t period = m_db.AddDevVar(CDBDevVarDescr(0, 1, L"Period", 4, 4, 0x120, 1));
    ASSERT_GT(period, 0);
    // A variable of type 2, which must survive the deletion of type 1's variables.
    ASSERT_GT(m_db.AddDevVar(CDBDevVarDescr(0, 2, L"Other", 1, 1, 0, 0)), 0);

    noAddress.m_showText = L"Serial number";
    noAddress.m_varSize = 17;
    // The update changes the shown text and the size, keeping the name.
    EXPECT_EQ(m_db.UpdateDevVar(noAddress), noAddress.m_id);

    CDBRowList<CDBDevVarDescr> variables;
    ASSERT_TRUE(m_db.GetDevVars(1, variables));
    ASSERT_EQ(variables.GetCount(), 2u);
    // Variables are found by id, since their order is not checked.
    const auto serial = std::find_if(variables.begin(), variables.end(),
        [&](const CDBDevVarDescr& row) { return row.m_id == noAddress.m_id; });
    ASSERT_NE(serial, variables.end());
    EXPECT_EQ(serial->m_devTypeId, 1);
    EXPECT_EQ(serial->m_showText, L"Serial number");
    EXPECT_EQ(serial->m_varName, L"Serial");
    EXPECT_EQ(serial->m_varType, 9);
    EXPECT_EQ(serial->m_varSize, 17);
    EXPECT_EQ(serial->m_varAddr, -1);
    EXPECT_EQ(serial->m_writable, 0);
    const auto writable = std::find_if(variables.begin(), variables.end(),
        [&](const CDBDevVarDescr& row) { return row.m_id == period; });
    ASSERT_NE(writable, variables.end());
    EXPECT_EQ(writable->m_varAddr, 0x120);
    EXPECT_EQ(writable->m_writable, 1);

    // DeleteDevVars removes only the variables of the type given.
    ASSERT_TRUE(m_db.DeleteDevVars(1));
    variables.RemoveAll();
    ASSERT_TRUE(m_db.GetDevVars(1, variables));
    EXPECT_TRUE(variables.IsEmpty());
    ASSERT_TRUE(m_db.GetDevVars(2, variables));
    EXPECT_EQ(variables.GetCount(), 1u);
}

TEST_F(CdbLoggersDevicesTest, DeletingADeviceRemovesEverythingRecordedForIt)
{
    const std::int32_t typeId = SaveType(L"KT-100", L"1.02");
    const std::int32_t label = AddLabel(L"Pork");
    const std::int32_t gone = AddDevice(L"GONE", typeId);
    const std::int32_t kept = AddDevice(L"KEPT", typeId);
    std::map<std::int32_t, std::int32_t> logicOf;
    for (const std::int32_t device : {gone, kept}) {
        // One logic row per device, whose id the archive values below use as their parameter.
        const std::int32_t logic = m_db.AddDevLogic(CDBDevLogicDescr(0, device, 1, 0, L"T", 1, 1), true);
        ASSERT_GT(logic, 0);
        logicOf[device] = logic;
        ASSERT_GT(m_db.AddDeviceLabel(Link(device, label, 1, Utc(2020, 1, 1, 0, 0, 0), 0)), 0);
        CDBArchPeriodDescr period;
        period.m_deviceId = device;
        period.m_dateTime = Utc(2020, 1, 1, 0, 0, 0);
        period.m_period = 120;
        ASSERT_TRUE(m_db.AddArchPeriod(period));
        // Two archive values per device's logic row, written directly on another connection.
        for (const char* time : {"01.01.2020 00:01:00", "01.01.2020 00:02:00"})
            RunElsewhere("insert into ARCHDATA (PARAM_ID, DATETIME, STATE, DATA) values (" + std::to_string(logic) +
                         ", '" + time + "', 0, 1.5)");
        RunElsewhere("insert into DEVICEHISTORY (DEVICE_ID, DATETIME, NUMBER, BIT_INDEX, BIT_ACTIVE) values (" +
                     std::to_string(device) + ", '01.01.2020 00:00:00', 1, 3, 1)");
    }

    // Deleting one device must remove its rows from every table while the other device keeps all
    // of its own.
    ASSERT_TRUE(m_db.DeleteDevice(gone));

    // The rows of each table that belong to a device, and how many the device had.
    const struct
    {
        const char* sqlBeforeId;
        std::int32_t rowsPerDevice;
        // ARCHDATA rows are keyed by the logic row's id, not the device's.
        bool byLogic;
    } tables[] = {
        {"select count(*) from DEVICE where ID = ", 1, false},
        {"select count(*) from DEVICELOGIC where DEVICE_ID = ", 1, false},
        {"select count(*) from ARCHDATA where PARAM_ID = ", 2, true},
        {"select count(*) from DEVICEHISTORY where DEVICE_ID = ", 1, false},
        {"select count(*) from DEVICELABEL where DEVICE_ID = ", 1, false},
        {"select count(*) from ARCHPERIOD where DEVICE_ID = ", 1, false},
    };
    for (const auto& t : tables) {
        SCOPED_TRACE(t.sqlBeforeId);
        // Counts a table's rows for a device, by its logic id or its own id as the table needs.
        const auto count = [&](std::int32_t device) {
            return CommittedCount(t.sqlBeforeId + std::to_string(t.byLogic ? logicOf[device] : device));
        };
        EXPECT_EQ(count(gone), 0);
        EXPECT_EQ(count(kept), t.rowsPerDevice);
    }
    CDBDeviceDescr device(0, 0, L"preset", 0, 0);
    // The deleted device is not found: the read answers true and the preset id stays 0.
    ASSERT_TRUE(m_db.GetDevice(gone, device));
    EXPECT_EQ(device.m_id, 0);
}

TEST_F(CdbLoggersDevicesTest, ConnectionDownAnswersFailureAndLeavesOutputsUntouched)
{
    const std::int32_t label = AddLabel(L"Pork");
    const std::int32_t typeId = SaveType(L"KT-100", L"1.02");
    const std::int32_t device = AddDevice(L"S-1", typeId);
    // With the connection closed, every read and write below must fail and leave its outputs as
    // they were.
    ASSERT_TRUE(m_db.GetConnection().Close());
    ClearLines();

    CDBLabelDescrList labels;
    labels.AddTail(CDBLabelDescr(7, L"kept"));
    CDBRowList<CDBDeviceTypeDescr> types;
    CDBRowList<CDBDeviceDescr> devices;
    devices.AddTail(CDBDeviceDescr(7, 0, L"kept", 0, 0));
    CDBRowList<CDBDeviceLabelDescr> links;
    CDBRowList<CDBDevVarDescr> variables;
    CDBLabelDescr oneLabel(7, L"kept");
    CDBDeviceTypeDescr type(7, 0, L"kept", L"", 0, 0);
    // Preset bytes, to show the failed reads of the type leave them alone.
    SetBytes(type, {1});
    CDBDeviceDescr oneDevice(7, 0, L"kept", 0, 0);

    EXPECT_FALSE(m_db.GetLabelByText(L"Pork", oneLabel));
    EXPECT_FALSE(m_db.GetLabels(labels));
    EXPECT_FALSE(m_db.GetDeviceType(typeId, type));
    EXPECT_FALSE(m_db.FindDeviceType(L"KT-100", L"1.02", type));
    EXPECT_FALSE(m_db.GetDeviceTypes(types));
    // LoadDeviceTypeData needs the stored type's id to get as far as the connection.
    type.m_id = typeId;
    EXPECT_FALSE(m_db.LoadDeviceTypeData(type));
    EXPECT_FALSE(m_db.GetDevice(device, oneDevice));
    EXPECT_FALSE(m_db.GetDeviceBySerialNo(L"S-1", oneDevice));
    EXPECT_FALSE(m_db.GetDevices(devices));
    EXPECT_FALSE(m_db.GetDevicesByType(typeId, devices));
    EXPECT_FALSE(m_db.GetDeviceLabels(device, links));
    EXPECT_FALSE(m_db.GetLabelDevices(label, links));
    EXPECT_FALSE(m_db.GetDeviceLabelsByState(links));
    EXPECT_FALSE(m_db.GetDevVars(typeId, variables));
    // Each output keeps its preset contents: one row in the preset lists, empty lists still empty,
    // preset fields and bytes unchanged.
    EXPECT_EQ(labels.GetCount(), 1u);
    EXPECT_TRUE(types.IsEmpty());
    EXPECT_EQ(devices.GetCount(), 1u);
    EXPECT_TRUE(links.IsEmpty());
    EXPECT_TRUE(variables.IsEmpty());
    EXPECT_EQ(oneLabel.m_label, L"kept");
    EXPECT_EQ(type.m_devName, L"kept");
    EXPECT_EQ(Bytes(type), (std::vector<unsigned char>{1}));
    EXPECT_EQ(oneDevice.m_serialNo, L"kept");

    // Writes answering ids answer 0, and those answering a success flag answer false.
    EXPECT_EQ(m_db.AddLabel(CDBLabelDescr(0, L"Beef")), 0);
    EXPECT_FALSE(m_db.DeleteLabel(label));
    EXPECT_EQ(m_db.AddDeviceType(CDBDeviceTypeDescr(0, 1, L"X", L"1", 0, 0)), 0);
    EXPECT_EQ(m_db.UpdateDeviceType(type), 0);
    EXPECT_FALSE(m_db.SaveDeviceTypeData(typeId, type));
    EXPECT_EQ(m_db.SaveDeviceType(type), 0);
    EXPECT_FALSE(m_db.DeleteDeviceType(typeId));
    EXPECT_EQ(m_db.AddDevice(CDBDeviceDescr(0, typeId, L"S-2", 0, 0)), 0);
    EXPECT_EQ(m_db.UpdateDevice(CDBDeviceDescr(device, typeId, L"S-3", 0, 0)), 0);
    EXPECT_FALSE(m_db.DeleteDevice(device));
    EXPECT_EQ(m_db.AddDeviceLabel(Link(device, label, 1, 1000, 0)), 0);
    CDBDeviceLabelDescr link = Link(device, label, 1, 1000, 0);
    link.m_id = 1;
    EXPECT_EQ(m_db.UpdateDeviceLabel(link), 0);
    EXPECT_EQ(m_db.AddDevVar(CDBDevVarDescr(0, typeId, L"V", 1, 1, 0, 0)), 0);
    CDBDevVarDescr variable(1, typeId, L"V", 1, 1, 0, 0);
    EXPECT_EQ(m_db.UpdateDevVar(variable), 0);
    EXPECT_FALSE(m_db.DeleteDevVars(typeId));
    // No log line for any of the calls made while the connection was down.
    EXPECT_TRUE(Lines().empty());

    // Nothing was written meanwhile.
    ASSERT_TRUE(m_db.GetConnection().IsConnected(true));
    EXPECT_EQ(CommittedCount("select count(*) from LABEL"), 1);
    EXPECT_EQ(Committed("select ID from SUPDEVTYPE"), (std::vector<std::int32_t>{typeId}));
    EXPECT_EQ(Committed("select ID from DEVICE"), (std::vector<std::int32_t>{device}));
    EXPECT_EQ(CommittedCount("select count(*) from DEVICELABEL") + CommittedCount("select count(*) from DEVVAR"), 0);
}

}
