// CDeviceSynchronizeTool: the synchronisation of a connected logger with the database.
#include "devices/CDeviceSynchronizeTool.h"

#include "comm/CDevMap.h"
#include "comm/CvDevMapper.h"
#include "comm/VariableTypeSize.h"
#include "database/CDBArchPeriodDescr.h"
#include "database/CDBDevLogicDescr.h"
#include "database/CDBDevTemplateDescr.h"
#include "database/CdbLoggers.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceType.h"
#include "devices/CDocumentServices.h"
#include "devices/CKX5Info.h"
#include "devices/CLabel.h"
#include "devices/CMessageBoxes.h"
#include "devices/CUserInterface.h"
#include "devices/DatabaseAnswer.h"
#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ResourceStrings.h"

#include <algorithm>
#include <array>
#include <ctime>
#include <cwctype>
#include <memory>
#include <utility>
#include <vector>

namespace {

// KX5 parameter variables and the ids of their display texts.
constexpr std::array<std::pair<const wchar_t*, std::uint32_t>, 12> kKX5DisplayTexts = {{
    {L"aValue", 41051},
    {L"SensType", 41052},
    {L"Channels", 41053},
    {L"Low", 41054},
    {L"High", 41055},
    {L"kV", 41056},
    {L"dV", 41057},
    {L"MinScale", 41058},
    {L"MaxScale", 41059},
    {L"ScaleUnits", 41060},
    {L"Battery", 41061},
    {L"HalfSecPlus", 41062},
}};

// Resource ids of the log lines written when another program has already built a type's variable
// list or template.
constexpr std::uint32_t IDS_VARIABLES_STORED_ELSEWHERE = 45248;
constexpr std::uint32_t IDS_TEMPLATE_STORED_ELSEWHERE = 45249;

// A label variable is accepted only when its type size times its count is exactly this many bytes.
constexpr std::size_t kLabelBytes = 20;
constexpr std::int32_t kDateTimeType = 8;
// The unit id given to every template row that WriteLogicTemplates creates.
constexpr std::int32_t kNoUnit = 65535;

// A type counts as KX5 only when both its protocol version is 0 and its name equals kKX5ModelName.
bool IsKX5Type(const CDBDeviceTypeDescr& type)
{
    return type.m_protocolVers == 0 && type.m_devName == kKX5ModelName;
}

// Whitespace is skipped from both ends with iswspace, so " Label " compares equal to "Label". An
// empty or all-blank string gives an empty result.
std::wstring Trimmed(const std::wstring& text)
{
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && std::iswspace(static_cast<wint_t>(text[first])) != 0)
        ++first;
    while (last > first && std::iswspace(static_cast<wint_t>(text[last - 1])) != 0)
        --last;
    return text.substr(first, last - first);
}

// Type size times count. For example, a 1-byte type with count 20 gives 20, the label size. A type
// outside 0..255 or a count of zero or less gives 0, which never matches a real size.
std::uint32_t ByteSize(const CDBDevVarDescr& variable)
{
    if (variable.m_varType < 0 || variable.m_varType > 255 || variable.m_varSize <= 0)
        return 0;
    return GetVariableTypeSize(static_cast<std::uint8_t>(variable.m_varType)) *
           static_cast<std::uint32_t>(variable.m_varSize);
}

// The first of `names` that a variable carries; a default row when none does.
CDBDevVarDescr FindFirstOf(const CDBRowList<CDBDevVarDescr>& variables, std::initializer_list<const wchar_t*> names)
{
    // The names are tried in the order given, so an earlier name wins even when a later one is
    // also present. A returned id of 0 means none was found.
    for (const wchar_t* name : names) {
        CDBDevVarDescr found = CDeviceSynchronizeTool::FindVariableByName(variables, name);
        if (found.m_id != 0)
            return found;
    }
    return CDBDevVarDescr{};
}

// Matches the exact id. When no variable has it, the result is a default row with id 0.
CDBDevVarDescr FindById(const CDBRowList<CDBDevVarDescr>& variables, std::int32_t id)
{
    for (const CDBDevVarDescr& variable : variables) {
        if (variable.m_id == id)
            return variable;
    }
    return CDBDevVarDescr{};
}

// Whether the profile's decoded settings came from the logger. The base address says so: copies and
// assignments carry it but never the image bytes, so the profile that a successful write leaves has no image.
bool SettingsWereRead(CDeviceProfile* profile)
{
    // A null profile counts as not read.
    return profile != nullptr && profile->BaseAddress != 0;
}

// Sets `field` to `value` and marks the information modified when they differ.
template <typename T, typename U>
void SetInfoField(CDeviceTypeInfo& info, T& field, U value)
{
    // The value is converted to the field's type before the comparison. Writing the same value
    // therefore leaves m_modified untouched.
    if (field != static_cast<T>(value)) {
        field = static_cast<T>(value);
        info.m_modified = 1;
    }
}

}

// The database comes from the application. If it is null, HaveDatabase reports that at the start
// of each step that needs it.
CDeviceSynchronizeTool::CDeviceSynchronizeTool()
{
    ConfigureLog(L"CDeviceSynchronizeTool");
    CApplicationServices& application = CUserInterface::Application();
    SetSharedLogger(application.GetProgramLog());
    m_database = application.GetDatabase();
}

// Uses the given database, but logging still goes to the application's program log.
CDeviceSynchronizeTool::CDeviceSynchronizeTool(CdbLoggers& database)
{
    ConfigureLog(L"CDeviceSynchronizeTool");
    SetSharedLogger(CUserInterface::Application().GetProgramLog());
    m_database = &database;
}

void CDeviceSynchronizeTool::SetClock(Clock clock)
{
    m_clock = std::move(clock);
}

// A clock set through SetClock replaces the wall time. Now supplies the time stamps of label links
// and of logging-period rows.
CTime CDeviceSynchronizeTool::Now() const
{
    return m_clock ? m_clock() : static_cast<CTime>(std::time(nullptr));
}

void CDeviceSynchronizeTool::LogInfo(const std::wstring& text)
{
    LogBoth(1, text);
}

// Returns false every time, so callers can write `return Fail(...)`. The text stays in m_errorText
// as the last error.
bool CDeviceSynchronizeTool::Fail(const std::wstring& text)
{
    m_errorText = text;
    LogBoth(3, text);
    return false;
}

// Logs through Fail, then shows boxText. For a database error, the box text first passes through
// WithDatabaseAnswer, and the application is told a database error occurred.
bool CDeviceSynchronizeTool::FailWithBox(const std::wstring& text, const std::wstring& boxText, bool databaseError)
{
    Fail(text);
    CUserInterface::MessageBoxes().ShowMessage(databaseError ? WithDatabaseAnswer(boxText, m_database) : boxText,
                                               MessageBoxIcon::Error);
    if (databaseError)
        CUserInterface::Application().ReportDatabaseError(true);
    return false;
}

// Like FailWithBox but writes no log line. The text shown is also the text stored as the error.
bool CDeviceSynchronizeTool::ShowError(const std::wstring& text, bool databaseError)
{
    m_errorText = text;
    CUserInterface::MessageBoxes().ShowMessage(databaseError ? WithDatabaseAnswer(text, m_database) : text,
                                               MessageBoxIcon::Error);
    if (databaseError)
        CUserInterface::Application().ReportDatabaseError(true);
    return false;
}

// Looks for the row and adds it when it is missing. A read failure ends the loop at once with
// false. A refused add triggers another look, up to CdbLoggers::kConflictAttempts attempts, but
// only while the connection holds. A row another program committed in the meantime is then found
// instead of added.
bool CDeviceSynchronizeTool::FindOrAdd(const std::function<bool(bool& found)>& find, const std::function<bool()>& add)
{
    for (int attempt = 1;; ++attempt) {
        bool found = false;
        if (!find(found))
            return false;
        if (found || add())
            return true;
        // Another program's row of the same key, not committed yet, refuses the insert at once: its commit shows
        // the row to the next look.
        if (attempt == CdbLoggers::kConflictAttempts || !m_database->GetConnection().IsConnected(false))
            return false;
        // PauseBeforeTry receives the number of the coming attempt: 2 after the first refused add.
        m_database->PauseBeforeTry(attempt + 1);
    }
}

bool CDeviceSynchronizeTool::HaveDatabase()
{
    // Short-circuits: true when a database exists. Otherwise Fail records the message and supplies
    // the false.
    return m_database != nullptr || Fail(LoadResourceString(40003));
}

bool CDeviceSynchronizeTool::FailNotSynchronized(const CDetectedDevice& device)
{
    return FailWithBox(FormatResourceString(45328, device.GetSerialNumber()),
                       FormatResourceString(41301, device.GetSerialNumber()), false);
}

// The database rows are synchronised first. A failure there returns before the document is
// touched.
bool CDeviceSynchronizeTool::Synchronize(CDetectedDevice* device)
{
    if (device == nullptr)
        return Fail(LoadResourceString(45332));
    CDBLabelDescr label;
    CDBDeviceDescr row;
    if (!SynchronizeRows(*device, label, row))
        return false;

    CDocumentServices* document = CUserInterface::Application().GetCurrentDocument();
    if (document == nullptr)
        return Fail(FormatResourceString(45328, device->GetSerialNumber()));

    CLabel* labelObject = nullptr;
    // A label id of 0 means the logger has no label. labelObject then stays null and clears the
    // twin's label link.
    if (label.m_id != 0) {
        labelObject = document->FindLabel(label.m_id);
        if (labelObject == nullptr)
            labelObject = document->AddLabel(std::make_unique<CLabel>(label), true);
    }

    CDevice* twin = document->FindDevice(row.m_id);
    // An existing twin is refreshed in place, with its logic cleared, so a pointer to it stays
    // valid. A new twin is created only when the document has none for this row id.
    if (twin != nullptr) {
        twin->ClearLogic();
        twin->m_id = row.m_id;
        twin->m_devTypeId = row.m_devTypeId;
        twin->m_serialNo = row.m_serialNo;
        twin->m_state = row.m_state;
        twin->m_hasLogic = row.m_hasLogic;
    } else {
        twin = document->AddDevice(std::make_unique<CDevice>(row), true);
    }
    twin->m_labelLink = labelObject;
    document->UpdateAllViews(CDocumentServices::kHintDeviceSynchronized, twin);
    twin->LinkDetectedDevice(device);

    // The logic step runs only after the logging period succeeded. Only when both succeed is the
    // link recorded in the document; otherwise the twin is unlinked again.
    if (SyncLoggingPeriod(*device) && SyncLogic(*device)) {
        document->LinkDetectedDevice(device, twin);
        return true;
    }
    twin->LinkDetectedDevice(nullptr);
    return false;
}

bool CDeviceSynchronizeTool::SynchronizeRows(CDetectedDevice& device, CDBLabelDescr& label, CDBDeviceDescr& row)
{
    // The order matters because each step needs ids and flags from earlier ones: label, type,
    // variable list, templates, logger row, logic from templates, then the label link.
    if (!HaveDatabase())
        return false;
    // The label is reset so that an unlabelled logger leaves its id at 0, which skips the label
    // link at the end.
    label = CDBLabelDescr();
    if (!device.GetLabel().empty() && !SyncLabel(device.GetLabel(), label))
        return false;

    CDBDeviceTypeDescr type;
    if (!SyncDeviceType(device, type))
        return false;
    // The type row's m_hasVars and m_hasTemplate flags make the variable list and the templates be
    // built only for a type that lacks them.
    if (type.m_hasVars == 0 && !SyncVariableSpecification(type, &device))
        return false;
    if (type.m_hasTemplate == 0 && !SyncLogicTemplates(type))
        return false;

    if (!SyncLoggerRow(&device, type, row))
        return false;
    // Logic is created from the templates only for a logger row that has none yet, such as one
    // just added.
    if (row.m_hasLogic == 0 && !CreateLogicFromTemplates(&device, type, row))
        return false;

    if (label.m_id != 0) {
        CDBDeviceLabelDescr link;
        if (!SyncLabelLink(row, label, link))
            return false;
    }
    return true;
}

bool CDeviceSynchronizeTool::SyncLabel(const std::wstring& text, CDBLabelDescr& label)
{
    LogInfo(FormatResourceString(45241, text));
    if (text.empty())
        return Fail(LoadResourceString(45280));
    if (!HaveDatabase())
        return false;
    bool readFailed = false;
    // Each look starts from an empty label, so a refused add leaves no stale id behind. readFailed
    // chooses between the read-error and add-error messages.
    const bool stored = FindOrAdd(
        [&](bool& found) {
            label = CDBLabelDescr();
            readFailed = !m_database->GetLabelByText(text, label);
            found = label.m_id != 0;
            return !readFailed;
        },
        [&] {
            label.m_label = text;
            label.m_id = m_database->AddLabel(label);
            return label.m_id != 0;
        });
    if (stored)
        return true;
    return Fail(FormatResourceString(readFailed ? 45281 : 45282, text));
}

bool CDeviceSynchronizeTool::SyncDeviceType(CDetectedDevice& device, CDBDeviceTypeDescr& type)
{
    const std::wstring& name = device.GetInternalName();
    const std::wstring& version = device.GetFirmwareVersion();
    LogInfo(FormatResourceString(45243, name, version));
    if (!HaveDatabase())
        return false;
    bool readFailed = false;
    const bool stored = FindOrAdd(
        [&](bool& found) {
            type = CDBDeviceTypeDescr();
            readFailed = !m_database->FindDeviceType(name, version, type);
            found = type.m_id != 0;
            return !readFailed;
        },
        [&] {
            type.m_devName = name;
            type.m_devVers = version;
            type.m_protocolVers = device.m_protocolVersion;
            // A new type starts with neither variables nor templates, so SynchronizeRows goes on
            // to build both.
            type.m_hasVars = 0;
            type.m_hasTemplate = 0;
            type.m_id = m_database->SaveDeviceType(type);
            return type.m_id != 0;
        });
    if (stored)
        return true;
    return Fail(FormatResourceString(readFailed ? 45290 : 45291, name, version));
}

bool CDeviceSynchronizeTool::SyncVariableSpecification(CDBDeviceTypeDescr& type, CDetectedDevice* device)
{
    const std::wstring& name = type.m_devName;
    const std::wstring& version = type.m_devVers;
    LogInfo(FormatResourceString(45244, name, version));
    if (!HaveDatabase())
        return false;

    // The device map is looked up with 8-bit strings, so both name and version must convert to the
    // code page.
    const CharacterSetConvertTool convert;
    std::string mapName;
    std::string mapVersion;
    if (!convert.UnicodeToMultiByte(name, mapName) || !convert.UnicodeToMultiByte(version, mapVersion))
        return Fail(LoadResourceString(45220));

    CvDevMapper mapper;
    mapper.SetSharedLogger(GetSharedLogger());
    CDevMap* map = nullptr;
    // A non-zero result from FindDevMap is an error. A zero result with no map is reported with a
    // message of its own.
    if (mapper.FindDevMap(mapName, mapVersion, map) != 0)
        return Fail(FormatResourceString(45292, name, version));
    if (map == nullptr)
        return Fail(FormatResourceString(45293, name, version));

    // Another program that builds the same type's list at the same time waits for this one; a list it has built
    // meanwhile is taken as it stands.
    const std::int32_t hasVars = type.m_hasVars;
    const std::int32_t hasTemplate = type.m_hasTemplate;
    // Whether to build is decided from the flag as this program read it. Inside
    // ChangeDeviceTypeParts the row is read again, and if m_hasVars has been set meanwhile, the
    // stored list and flags are taken over.
    const bool creating = hasVars == 0;
    bool builtElsewhere = false;
    const bool built = m_database->ChangeDeviceTypeParts(type.m_id, [&] {
        CDBDeviceTypeDescr current;
        if (!m_database->GetDeviceType(type.m_id, current) || current.m_id == 0)
            return Fail(FormatResourceString(45290, name, version));
        builtElsewhere = creating && current.m_hasVars != 0;
        if (builtElsewhere) {
            type.m_hasVars = current.m_hasVars;
            type.m_hasTemplate = current.m_hasTemplate;
            return true;
        }
        return WriteVariableSpecification(type, *map, device);
    });
    // The lambda may have changed the caller's flags, so on failure they get back the values they
    // had on entry.
    if (!built) {
        type.m_hasVars = hasVars;
        type.m_hasTemplate = hasTemplate;
        return false;
    }
    if (builtElsewhere)
        LogInfo(FormatResourceString(IDS_VARIABLES_STORED_ELSEWHERE, name, version));
    return true;
}

bool CDeviceSynchronizeTool::WriteVariableSpecification(CDBDeviceTypeDescr& type, CDevMap& map,
                                                        CDetectedDevice* device)
{
    const std::wstring& name = type.m_devName;
    const std::wstring& version = type.m_devVers;
    const CharacterSetConvertTool convert;
    // Stored variables that the map still has keep their rows, so templates and logical parameters stay bound.
    CDBRowList<CDBDevVarDescr> stored;
    if (!m_database->GetDevVars(type.m_id, stored))
        return Fail(FormatResourceString(45294, name, version));
    // Each stored row is reused at most once. Two map variables with the same trimmed name take
    // the first and second stored rows instead of sharing one id. A variable with no match keeps
    // id 0 and gets a new row.
    std::vector<std::int32_t> usedIds;
    const bool kx5 = IsKX5Type(type);
    CDBRowList<CDBDevVarDescr> variables;
    CDevMap::Position position = map.GetFirstVarPosition();
    while (position != CDevMap::kEndPosition) {
        const CDevVar* mapVariable = map.GetNextVar(position);
        if (mapVariable == nullptr)
            break;
        std::wstring varName;
        if (!convert.MultiByteToUnicode(mapVariable->GetName(), varName))
            return Fail(LoadResourceString(40006));
        // The map's address is used when the variable has one; otherwise its index is used.
        const std::int32_t address = mapVariable->HasAddress() ? static_cast<std::int32_t>(mapVariable->GetAddress())
                                                               : static_cast<std::int32_t>(mapVariable->GetIndex());
        CDBDevVarDescr row(0, type.m_id, varName, mapVariable->GetType(), mapVariable->GetCount(), address,
                           mapVariable->GetAttribute());
        // A Label variable always gets its own display text. In KX5 types, each name in
        // kKX5DisplayTexts gets its listed text, and all other variables have none.
        if (varName == L"Label") {
            row.m_showText = LoadResourceString(41050);
        } else if (kx5) {
            for (const auto& [kx5Name, textId] : kKX5DisplayTexts) {
                if (varName == kx5Name)
                    row.m_showText = LoadResourceString(textId);
            }
        }
        for (const CDBDevVarDescr& old : stored) {
            if (Trimmed(old.m_varName) == Trimmed(varName) &&
                std::find(usedIds.begin(), usedIds.end(), old.m_id) == usedIds.end()) {
                row.m_id = old.m_id;
                usedIds.push_back(old.m_id);
                break;
            }
        }
        variables.AddTail(row);
    }
    std::wstring failedName;
    // ReplaceDevVars names the failing variable when it can. An empty name gives the general
    // message.
    if (!m_database->ReplaceDevVars(type.m_id, variables, &failedName)) {
        if (failedName.empty())
            return Fail(FormatResourceString(45294, name, version));
        return Fail(FormatResourceString(45295, failedName));
    }

    CDeviceType deviceType(type);
    if (!m_database->LoadDeviceTypeData(deviceType))
        return Fail(FormatResourceString(45296, name, version));
    deviceType.ReadTypeInfo();
    CDeviceTypeInfo* info = deviceType.GetTypeInfo();
    // An existing info record has all four variable ids cleared and is marked modified, so no id
    // from the old list survives. A missing record is created by ResetTypeInfo.
    if (info != nullptr) {
        info->m_labelVariableId = 0;
        info->m_dateTimeVariableId = 0;
        info->m_timeZoneVariableId = 0;
        info->m_dstVariableId = 0;
        info->m_modified = 1;
    } else {
        info = deviceType.ResetTypeInfo();
    }
    // Each finder returns 0 when its variable is missing or has the wrong size or type.
    SetInfoField(*info, info->m_labelVariableId, FindLabelVariable(variables));
    SetInfoField(*info, info->m_dateTimeVariableId, FindDateTimeVariable(variables));
    SetInfoField(*info, info->m_timeZoneVariableId, FindTimeZoneVariable(variables));
    SetInfoField(*info, info->m_dstVariableId, FindDstVariable(variables));
    // KX5 types get no time-zone support and unit set 1. Other types take UnitSet from the profile
    // header only when those settings were read from the logger, and 0 otherwise.
    if (kx5) {
        SetInfoField(*info, info->m_timeZoneSupported, 0);
        SetInfoField(*info, info->m_unitSet, 1);
    } else {
        CDeviceProfile* profile = device != nullptr ? device->GetProfile() : nullptr;
        SetInfoField(*info, info->m_unitSet, SettingsWereRead(profile) ? profile->Header.UnitSet : 0);
    }

    // The info is stored into the type before it is saved. SaveDeviceType returns the row id, so
    // any other value means failure.
    deviceType.StoreTypeInfo();
    deviceType.m_hasVars = 1;
    if (m_database->SaveDeviceType(deviceType) != type.m_id)
        return Fail(FormatResourceString(45297, name, version));
    // The caller's flag is set only after the save succeeded.
    type.m_hasVars = 1;
    return true;
}

bool CDeviceSynchronizeTool::SyncLogicTemplates(CDBDeviceTypeDescr& type)
{
    const std::wstring& name = type.m_devName;
    const std::wstring& version = type.m_devVers;
    LogInfo(FormatResourceString(45245, name, version));
    if (type.m_hasVars == 0)
        return Fail(FormatResourceString(45300, name, version));
    if (!HaveDatabase())
        return false;

    // As the variable list: one program at a time, and a template stored meanwhile is taken as it stands.
    const bool creating = type.m_hasTemplate == 0;
    bool builtElsewhere = false;
    const bool built = m_database->ChangeDeviceTypeParts(type.m_id, [&] {
        CDBDeviceTypeDescr current;
        if (!m_database->GetDeviceType(type.m_id, current) || current.m_id == 0)
            return Fail(FormatResourceString(45290, name, version));
        // A template that another program stored meanwhile counts as built without writing. Unlike
        // the variable list, a failure here leaves the caller's flag untouched, since it is set
        // only after success.
        builtElsewhere = creating && current.m_hasTemplate != 0;
        return builtElsewhere || WriteLogicTemplates(type);
    });
    if (!built)
        return false;
    type.m_hasTemplate = 1;
    if (builtElsewhere)
        LogInfo(FormatResourceString(IDS_TEMPLATE_STORED_ELSEWHERE, name, version));
    return true;
}

bool CDeviceSynchronizeTool::WriteLogicTemplates(const CDBDeviceTypeDescr& type)
{
    const std::wstring& name = type.m_devName;
    const std::wstring& version = type.m_devVers;
    // Old templates are deleted and the variables re-read from the database, so each template row
    // binds to a stored variable id.
    if (!m_database->DeleteDevTemplates(type.m_id))
        return Fail(FormatResourceString(45301, name, version));
    CDBRowList<CDBDevVarDescr> variables;
    if (!m_database->GetDevVars(type.m_id, variables))
        return Fail(FormatResourceString(45302, name, version));

    const bool kx5 = IsKX5Type(type);
    for (const CDBDevVarDescr& variable : variables) {
        // The Label, arch_points and arch_struct variables get no template rows.
        if (variable.m_varName == L"Label" || variable.m_varName == L"arch_points" ||
            variable.m_varName == L"arch_struct")
            continue;
        // Only the aValue variable of a KX5 type gives archival templates.
        const std::int32_t archival = kx5 && variable.m_varName == L"aValue" ? 1 : 0;
        // One template per array element. For example, aValue with size 4 gives indices 0 to 3,
        // with display texts ending in 1 to 4. A size-1 variable keeps its text unchanged.
        for (std::int32_t i = 0; i < variable.m_varSize; ++i) {
            std::wstring showText = variable.m_showText;
            if (variable.m_varSize > 1)
                showText += std::to_wstring(i + 1);
            const CDBDevTemplateDescr row(0, type.m_id, variable.m_id, i, showText, archival, kNoUnit);
            if (m_database->AddDevTemplate(row) == 0)
                return Fail(FormatResourceString(45303, variable.m_varName, i));
        }
    }

    // The change is made on a copy because the argument is const; SyncLogicTemplates sets the
    // caller's flag itself.
    CDBDeviceTypeDescr withTemplate = type;
    withTemplate.m_hasTemplate = 1;
    if (m_database->SaveDeviceType(withTemplate) != type.m_id)
        return Fail(FormatResourceString(45297, name, version));
    return true;
}

bool CDeviceSynchronizeTool::SyncLoggerRow(CDetectedDevice* device, const CDBDeviceTypeDescr& type,
                                           CDBDeviceDescr& row)
{
    if (device == nullptr)
        return false;
    const std::wstring& serialNo = device->GetSerialNumber();
    LogInfo(FormatResourceString(45240, serialNo, device->GetInternalName(), device->GetFirmwareVersion()));
    if (serialNo.empty())
        return Fail(FormatResourceString(45260, device->GetInternalName(), device->GetFirmwareVersion()));
    if (!HaveDatabase())
        return false;
    bool readFailed = false;
    bool added = false;
    const bool stored = FindOrAdd(
        [&](bool& found) {
            row = CDBDeviceDescr();
            readFailed = !m_database->GetDeviceBySerialNo(serialNo, row);
            found = row.m_id != 0;
            return !readFailed;
        },
        [&] {
            row.m_devTypeId = type.m_id;
            row.m_serialNo = serialNo;
            row.m_id = m_database->AddDevice(row);
            added = row.m_id != 0;
            return added;
        });
    if (!stored)
        return Fail(FormatResourceString(readFailed ? 45261 : 45262, serialNo));
    // A row just added already carries the detected type, and so does a found row with the same
    // type id. Both need nothing more.
    if (added)
        return true;
    if (row.m_devTypeId == type.m_id)
        return true;

    // A row stored under another type is switched only if the user agrees. Answering no fails and
    // leaves both the row and its logic unchanged.
    CDBDeviceTypeDescr storedType;
    if (!m_database->GetDeviceType(row.m_devTypeId, storedType))
        return Fail(FormatResourceString(45263, row.m_devTypeId));
    const std::wstring question =
        FormatResourceString(41300, serialNo, type.m_devName, type.m_devVers, storedType.m_devName,
                             storedType.m_devVers) +
        L" " + LoadResourceString(40691) + L" " + FormatResourceString(40692, serialNo);
    if (!CUserInterface::MessageBoxes().AskYesNo(question))
        return Fail(FormatResourceString(45270, serialNo, type.m_devName, type.m_devVers, storedType.m_devName,
                                         storedType.m_devVers));
    return ChangeLoggerType(row, storedType, type);
}

bool CDeviceSynchronizeTool::ChangeLoggerType(CDBDeviceDescr& row, const CDBDeviceTypeDescr& storedType,
                                              const CDBDeviceTypeDescr& newType)
{
    if (!HaveDatabase())
        return false;
    // Each logical parameter moves to the new type's variable with the same trimmed name. A
    // missing name or an index outside the new size fails before anything is saved: index 5
    // against a new size of 4 fails.
    if (row.m_hasLogic != 0) {
        if (newType.m_hasVars == 0)
            return Fail(FormatResourceString(45300, newType.m_devName, newType.m_devVers));
        CDBRowList<CDBDevLogicDescr> logics;
        if (!m_database->GetDevLogics(row.m_id, logics))
            return Fail(LoadResourceString(45322));
        CDBRowList<CDBDevVarDescr> storedVariables;
        if (!m_database->GetDevVars(storedType.m_id, storedVariables))
            return Fail(FormatResourceString(45302, storedType.m_devName, storedType.m_devVers));
        CDBRowList<CDBDevVarDescr> newVariables;
        if (!m_database->GetDevVars(newType.m_id, newVariables))
            return Fail(FormatResourceString(45302, newType.m_devName, newType.m_devVers));

        for (CDBDevLogicDescr& logic : logics) {
            const CDBDevVarDescr oldVariable = FindById(storedVariables, logic.m_devVarId);
            if (oldVariable.m_id == 0)
                return Fail(FormatResourceString(45271, logic.m_showText, logic.m_devVarId));
            const std::wstring varName = Trimmed(oldVariable.m_varName);
            const CDBDevVarDescr* newVariable = nullptr;
            for (const CDBDevVarDescr& candidate : newVariables) {
                if (Trimmed(candidate.m_varName) == varName) {
                    newVariable = &candidate;
                    break;
                }
            }
            if (newVariable == nullptr)
                return Fail(FormatResourceString(45272, newType.m_devName, newType.m_devVers, oldVariable.m_varName));
            if (logic.m_devVarIndex >= newVariable->m_varSize)
                return Fail(FormatResourceString(45273, newVariable->m_varName, newType.m_devName,
                                                 newType.m_devVers));
            logic.m_devVarId = newVariable->m_id;
        }
        if (!m_database->SaveDevLogics(logics))
            return Fail(FormatResourceString(45265, row.m_serialNo));
    }

    // When the update fails, the row's old type id is restored in memory.
    const std::int32_t storedTypeId = row.m_devTypeId;
    row.m_devTypeId = newType.m_id;
    if (m_database->UpdateDevice(row) == 0) {
        row.m_devTypeId = storedTypeId;
        return Fail(FormatResourceString(45264, row.m_serialNo));
    }
    return true;
}

bool CDeviceSynchronizeTool::CreateLogicFromTemplates(CDetectedDevice* device, const CDBDeviceTypeDescr& type,
                                                      CDBDeviceDescr& row)
{
    const std::wstring& serialNo = row.m_serialNo;
    LogInfo(FormatResourceString(45246, serialNo, type.m_devName, type.m_devVers));
    if (type.m_hasVars == 0)
        return Fail(FormatResourceString(45300, type.m_devName, type.m_devVers));
    if (type.m_hasTemplate == 0)
        return Fail(FormatResourceString(45305, type.m_devName, type.m_devVers));
    if (!HaveDatabase())
        return false;
    // Existing logic is deleted before new logic is created from the templates.
    if (!m_database->DeleteDevLogics(row.m_id))
        return Fail(FormatResourceString(45306, serialNo));
    CDBRowList<CDBDevTemplateDescr> templates;
    if (!m_database->GetDevTemplates(type.m_id, templates))
        return Fail(FormatResourceString(45307, type.m_devName, type.m_devVers));
    CDBRowList<CDBDevVarDescr> variables;
    if (!m_database->GetDevVars(type.m_id, variables))
        return Fail(FormatResourceString(45302, type.m_devName, type.m_devVers));

    // KX5 information takes precedence. The profile is consulted only for a logger without it.
    CKX5Info* kx5 = device != nullptr ? device->GetKX5Info() : nullptr;
    CDeviceProfile* profile = device != nullptr && kx5 == nullptr ? device->GetProfile() : nullptr;
    for (const CDBDevTemplateDescr& devTemplate : templates) {
        CDBDevLogicDescr logic(0, row.m_id, devTemplate.m_devVarId, devTemplate.m_devVarIndex,
                               devTemplate.m_showText, devTemplate.m_archival, devTemplate.m_measUnitId);
        // With a detected device, the template's archival flag is replaced: only channels the
        // logger uses become archival. Without a device, the template values stand.
        if (device != nullptr) {
            logic.m_archival = 0;
            const CDBDevVarDescr variable = FindById(variables, devTemplate.m_devVarId);
            const std::int32_t index = devTemplate.m_devVarIndex;
            if (kx5 != nullptr) {
                // The unit is the upper five bits of UnitByte. For example, 0x2A >> 3 gives 5.
                if (variable.m_varName == L"aValue" && index >= 0 &&
                    index < static_cast<std::int32_t>(CKX5Info::kChannels) && kx5->SensorType[index] != 0) {
                    logic.m_archival = 1;
                    logic.m_measUnitId = kx5->UnitByte[index] >> 3;
                }
            } else if (SettingsWereRead(profile) && variable.m_id != 0) {
                // Only the first ChannelCount blocks are searched, capped by the number of blocks
                // parsed. A block matches on variable address and array index, and the first match
                // wins.
                const std::size_t channels =
                    std::min<std::size_t>(profile->Header.ChannelCount, profile->Body.Channels.size());
                for (std::size_t c = 0; c < channels; ++c) {
                    const CDeviceChannelSettings& block = profile->Body.Channels[c];
                    if (block.VariableAddress == variable.m_varAddr && block.ArrayIndex == index) {
                        logic.m_archival = 1;
                        logic.m_measUnitId = block.Unit;
                        break;
                    }
                }
            }
        }
        if (m_database->AddDevLogic(logic, true) == 0)
            return Fail(FormatResourceString(45309, logic.m_showText, serialNo));
    }

    row.m_hasLogic = 1;
    if (m_database->UpdateDevice(row) != row.m_id)
        return Fail(FormatResourceString(45310, serialNo));
    return true;
}

bool CDeviceSynchronizeTool::SyncLabelLink(const CDBDeviceDescr& row, const CDBLabelDescr& label,
                                           CDBDeviceLabelDescr& link)
{
    LogInfo(FormatResourceString(45242, row.m_serialNo, label.m_label));
    if (!HaveDatabase())
        return false;
    // Only the first stored link is examined. If it already names this label, nothing changes.
    // Otherwise it is closed with the current time and made inactive before a new link is added.
    CDBRowList<CDBDeviceLabelDescr> links;
    if (!m_database->GetDeviceLabels(row.m_id, links))
        return Fail(LoadResourceString(45283));
    if (!links.IsEmpty()) {
        link = *links.begin();
        if (link.m_labelId == label.m_id)
            return true;
        const std::int32_t oldLabelId = link.m_labelId;
        LogInfo(FormatResourceString(45284, row.m_serialNo, oldLabelId));
        link.m_endTime = Now();
        link.m_isActive = 0;
        if (m_database->UpdateDeviceLabel(link) != link.m_id)
            return Fail(FormatResourceString(45285, row.m_serialNo, oldLabelId));
    }
    // A new link is open: it has no end time, whatever the link just closed had.
    link = CDBDeviceLabelDescr();
    link.m_deviceId = row.m_id;
    link.m_labelId = label.m_id;
    link.m_isActive = 1;
    link.m_beginTime = Now();
    const std::int32_t id = m_database->AddDeviceLabel(link);
    if (id == 0)
        return Fail(LoadResourceString(45286));
    link.m_id = id;
    return true;
}

bool CDeviceSynchronizeTool::SyncLoggingPeriod(CDetectedDevice& device)
{
    const std::wstring& serialNo = device.GetSerialNumber();
    LogInfo(FormatResourceString(45247, serialNo));
    if (device.m_device == nullptr)
        return FailNotSynchronized(device);
    if (!HaveDatabase())
        return false;

    // The period comes from the KX5 information or from the profile body, and is 0 when neither
    // exists.
    std::int32_t period = 0;
    if (CKX5Info* kx5 = device.GetKX5Info())
        period = kx5->Period;
    else if (CDeviceProfile* profile = device.GetProfile())
        period = profile->Body.Period;

    const std::int32_t deviceId = device.m_device->m_id;
    CDBArchPeriodDescr last;
    if (!m_database->GetLastArchPeriod(deviceId, last))
        return FailWithBox(FormatResourceString(45330, serialNo), FormatResourceString(41302, serialNo), true);
    // A period row is added only when the last one belongs to another device id or holds another
    // period. For example, a last period of 120 with a current period of 120 adds nothing.
    if (last.m_deviceId == deviceId && last.m_period == period)
        return true;

    CDBArchPeriodDescr current;
    current.m_deviceId = deviceId;
    current.m_dateTime = Now();
    current.m_period = period;
    if (!m_database->AddArchPeriod(current))
        return FailWithBox(FormatResourceString(45331, serialNo), FormatResourceString(41303, serialNo), true);
    return true;
}

bool CDeviceSynchronizeTool::SyncLogic(CDetectedDevice& device)
{
    if (device.m_device == nullptr)
        return FailNotSynchronized(device);
    CDevice& twin = *device.m_device;
    // The twin's logic is loaded first, so the lookups below see the stored ids.
    if (!LoadDeviceLogic(twin))
        return false;

    // Pairs of the loaded parameter and its copy as the logger's configuration has it.
    std::vector<std::pair<CDeviceLogic, CDeviceLogic>> computed;
    if (device.IsKX5()) {
        CKX5Info* kx5 = device.GetKX5Info();
        if (kx5 == nullptr)
            return Fail(FormatResourceString(45333, device.GetSerialNumber()));
        // Channels with no aValue logic at their index are skipped.
        for (std::size_t i = 0; i < CKX5Info::kChannels; ++i) {
            const CDeviceLogic loaded = twin.FindLogicByVariableName(L"aValue", static_cast<std::int32_t>(i));
            if (loaded.m_id == 0)
                continue;
            CDeviceLogic logic = loaded;
            logic.m_archival = kx5->SensorType[i] != 0 ? 1 : 0;
            logic.m_measUnitId = kx5->UnitByte[i] >> 3;
            computed.emplace_back(loaded, logic);
        }
    } else {
        CDeviceProfile* profile = device.GetProfile();
        if (!SettingsWereRead(profile))
            return Fail(FormatResourceString(45334, device.GetSerialNumber()));
        // Every block up to ChannelBlockCount gets its unit. Only blocks below ChannelCount with a
        // non-zero sensor type are archival. With 8 blocks and 3 channels, blocks 3 to 7 become
        // non-archival.
        const std::size_t blocks =
            std::min<std::size_t>(profile->Header.ChannelBlockCount, profile->Body.Channels.size());
        for (std::size_t c = 0; c < blocks; ++c) {
            const CDeviceChannelSettings& block = profile->Body.Channels[c];
            const CDeviceLogic loaded = twin.FindLogicByVariableAddress(block.VariableAddress, block.ArrayIndex);
            if (loaded.m_id == 0)
                continue;
            CDeviceLogic logic = loaded;
            logic.m_archival = c < profile->Header.ChannelCount && block.SensorType != 0 ? 1 : 0;
            logic.m_measUnitId = block.Unit;
            computed.emplace_back(loaded, logic);
        }
    }

    // Every channel is tried; one failed write fails the whole step, with its reason kept.
    bool allWritten = true;
    for (const auto& [loaded, logic] : computed) {
        // Unchanged parameters are skipped. The twin is updated only when the database write
        // returns the parameter's own id.
        if (!logic.IsDifferent(loaded))
            continue;
        if (m_database->UpdateDevLogic(logic, true) == logic.m_id) {
            twin.UpdateLogic(logic);
        } else {
            Fail(FormatResourceString(45309, logic.m_showText, twin.m_serialNo));
            allWritten = false;
        }
    }
    return allWritten;
}

// Both names are trimmed before comparing, and the first match is returned. Otherwise the result
// is a default row with id 0.
CDBDevVarDescr CDeviceSynchronizeTool::FindVariableByName(const CDBRowList<CDBDevVarDescr>& variables,
                                                          const std::wstring& name)
{
    const std::wstring wanted = Trimmed(name);
    for (const CDBDevVarDescr& variable : variables) {
        if (Trimmed(variable.m_varName) == wanted)
            return variable;
    }
    return CDBDevVarDescr{};
}

std::int32_t CDeviceSynchronizeTool::FindLabelVariable(const CDBRowList<CDBDevVarDescr>& variables)
{
    const CDBDevVarDescr variable = FindVariableByName(variables, L"Label");
    // The Label variable counts only when it holds exactly 20 bytes; otherwise the id is 0.
    return ByteSize(variable) == kLabelBytes ? variable.m_id : 0;
}

std::int32_t CDeviceSynchronizeTool::FindDateTimeVariable(const CDBRowList<CDBDevVarDescr>& variables)
{
    const CDBDevVarDescr variable = FindFirstOf(variables, {L"Current date/time", L"DateTime"});
    // Needs both the date-time type and a count of 1.
    return variable.m_varType == kDateTimeType && variable.m_varSize == 1 ? variable.m_id : 0;
}

std::int32_t CDeviceSynchronizeTool::FindTimeZoneVariable(const CDBRowList<CDBDevVarDescr>& variables)
{
    const CDBDevVarDescr variable = FindFirstOf(variables, {L"UTC offset time", L"UTCClock"});
    // For the time-zone and summer-time variables, only the count of 1 is checked; any type is
    // accepted.
    return variable.m_varSize == 1 ? variable.m_id : 0;
}

std::int32_t CDeviceSynchronizeTool::FindDstVariable(const CDBRowList<CDBDevVarDescr>& variables)
{
    const CDBDevVarDescr variable = FindFirstOf(variables, {L"Summer/winter time", L"Summ/win time", L"WSClock"});
    return variable.m_varSize == 1 ? variable.m_id : 0;
}
