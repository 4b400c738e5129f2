// CDeviceSynchronizeTool: brings the database in line with a connected logger, and the database services for
// loggers and device types that are stored already.
#pragma once

#include "database/CDBDevVarDescr.h"
#include "database/CDBDeviceDescr.h"
#include "database/CDBDeviceLabelDescr.h"
#include "database/CDBDeviceTypeDescr.h"
#include "database/CDBLabelDescr.h"
#include "database/CDBRowList.h"
#include "foundation/CLoggable.h"
#include "foundation/CTime.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

class CDetectedDevice;
class CDevMap;
class CDevice;
class CDeviceType;
class CdbLoggers;

// Made on the user-interface thread's stack for one command; works through the user interface's data-access
// object and program log (taken from the application when it is built) and shows its boxes, asks its questions
// and reaches the document through CUserInterface. Every operation answers true on success; on failure the
// reason is in GetErrorText and, at error level, in the program log and the tool's own log. Rows are written
// step by step with the data-access object's commits: a later failure does not undo earlier steps.
class CDeviceSynchronizeTool : public CLoggable
{
public:
    // The computer's clock in seconds since 1970 (UTC), for link and period times.
    using Clock = std::function<CTime()>;

    CDeviceSynchronizeTool();
    // Works through `database` in place of the user interface's (another program's connection, in tests); the
    // rest as above. `database` must outlive the tool.
    explicit CDeviceSynchronizeTool(CdbLoggers& database);

    // Label, device type with its variable list and templates, logger row with its logical parameters, label
    // link, the document's label and device (linked to `device` both ways), logging period and logical
    // parameters. False for a null logger or when a step fails; when only the last two steps fail, the rows
    // stay, the document keeps the device, but it is not linked to the logger.
    bool Synchronize(CDetectedDevice* device);
    // The database's part of Synchronize: label, device type with its parts, logger row with its logical
    // parameters and the label link; `label` and `row` as stored (`label` empty when the logger has none).
    bool SynchronizeRows(CDetectedDevice& device, CDBLabelDescr& label, CDBDeviceDescr& row);

    // The steps, also called on their own.

    // Finds or inserts the LABEL row of `text` into `label`. An empty text is refused.
    bool SyncLabel(const std::wstring& text, CDBLabelDescr& label);
    // Finds or inserts the SUPDEVTYPE row of the logger's internal name and firmware version into `type`.
    bool SyncDeviceType(CDetectedDevice& device, CDBDeviceTypeDescr& type);
    // Rewrites the type's DEVVAR rows from its device map (variables that keep their name keep their ids), sets
    // the variable ids of its extended information and HAS_VARS, all in one transaction that holds the type's
    // row, so another program doing the same waits. When `type` had no list and another program has stored one
    // meanwhile, that list stays and `type` takes the stored flags. `device` may be null.
    bool SyncVariableSpecification(CDBDeviceTypeDescr& type, CDetectedDevice* device);
    // Rewrites the type's DEVTEMPLATE rows from its DEVVAR rows and sets HAS_TEMPLATE, in one transaction as the
    // variable list; a template another program has stored meanwhile stays.
    bool SyncLogicTemplates(CDBDeviceTypeDescr& type);
    // Finds or inserts the logger's DEVICE row into `row`; a logger stored with another type is changed to
    // `type` only when the user agrees.
    bool SyncLoggerRow(CDetectedDevice* device, const CDBDeviceTypeDescr& type, CDBDeviceDescr& row);
    // Re-binds the logger's logical parameters to the new type's variables by name, all or none, then stores
    // the new type in the row.
    bool ChangeLoggerType(CDBDeviceDescr& row, const CDBDeviceTypeDescr& storedType,
                          const CDBDeviceTypeDescr& newType);
    // Replaces the logger's DEVICELOGIC rows by rows made from the type's templates, archival and unit taken
    // from the logger's channels when `device` is given, and sets HAS_LOGIC.
    bool CreateLogicFromTemplates(CDetectedDevice* device, const CDBDeviceTypeDescr& type, CDBDeviceDescr& row);
    // Keeps one active DEVICELABEL row between the logger and the label, closing a link to another label.
    bool SyncLabelLink(const CDBDeviceDescr& row, const CDBLabelDescr& label, CDBDeviceLabelDescr& link);
    // Adds an ARCHPERIOD row when the logger's logging period differs from the newest one stored. Shows its own
    // error box.
    bool SyncLoggingPeriod(CDetectedDevice& device);
    // Writes the archival flag and unit of each channel's logical parameter where they differ from the logger's
    // configuration. Every channel is tried; false, with the last write error, when any write failed.
    bool SyncLogic(CDetectedDevice& device);

    // Look-ups on a type's variable list. Names are compared exactly after white space is removed at both ends
    // of both; the variable found first under a name decides, and one that fails its size or type condition
    // gives 0 without trying the next name.

    // A default row (ID 0) when none.
    static CDBDevVarDescr FindVariableByName(const CDBRowList<CDBDevVarDescr>& variables, const std::wstring& name);
    // "Label", exactly 20 bytes long.
    static std::int32_t FindLabelVariable(const CDBRowList<CDBDevVarDescr>& variables);
    // "Current date/time", else "DateTime"; type 8, one element.
    static std::int32_t FindDateTimeVariable(const CDBRowList<CDBDevVarDescr>& variables);
    // "UTC offset time", else "UTCClock"; one element.
    static std::int32_t FindTimeZoneVariable(const CDBRowList<CDBDevVarDescr>& variables);
    // "Summer/winter time", else "Summ/win time", else "WSClock"; one element.
    static std::int32_t FindDstVariable(const CDBRowList<CDBDevVarDescr>& variables);

    // Services for stored loggers and types. They show their own boxes and report database errors to the
    // application.

    // Needs the "DB_CONFIG" right, a logger that is not connected and the user's consent; then deletes the
    // DEVICE row (the database takes its archive, history, logical parameters, links and periods with it) and
    // removes `device` from the document, which deletes it.
    bool DeleteLogger(CDevice& device);
    // Needs the "DB_CONFIG" right. Creates the logical parameters from the templates when the logger has none
    // and the user agrees, then opens the logical-parameter editor; afterwards the parameters are unloaded.
    void CreateLogicByTemplate(CDevice& device);
    // Reads the logger's logical parameters, each bound to its variable (unbound when its variable is gone).
    // Nothing is read when they are loaded already; on failure they stay empty and not loaded.
    bool LoadDeviceLogic(CDevice& device);
    // Reads the type's extended information and variables, clears variable ids that no longer exist and writes
    // the information back when that changed it. False for a type without extended information, which
    // IsTypeInfoMissing then tells apart from a database failure.
    bool SyncTypeInfo(CDeviceType& type);
    // The last SyncTypeInfo found no extended information: reading again does not help until the type is
    // synchronised with a logger.
    bool IsTypeInfoMissing() const { return m_typeInfoMissing; }
    // The logging period (half-seconds) in force at `time`: the newest one recorded not later, else the first
    // recorded; 0 when none is recorded. Nothing on a database error, which the error box has told; `onFailed`
    // (when given) runs before that box.
    std::optional<std::int32_t> ReadLoggingPeriod(const CDevice& device, CTime time,
                                                  const std::function<void()>& onFailed = {});

    const std::wstring& GetErrorText() const { return m_errorText; }
    // Replaces the computer's clock (tests); null restores it.
    void SetClock(Clock clock);

private:
    CTime Now() const;
    // Program log and own log at information level.
    void LogInfo(const std::wstring& text);
    // Keeps `text` as the error text and logs it at error level; answers false.
    bool Fail(const std::wstring& text);
    // As Fail, then shows `boxText` in an error box and, with `databaseError`, says there when the database does not
    // answer and reports to the application.
    bool FailWithBox(const std::wstring& text, const std::wstring& boxText, bool databaseError);
    // Keeps `text` as the error text and shows it in an error box without logging it; with `databaseError`, says
    // there when the database does not answer and reports to the application. Answers false.
    bool ShowError(const std::wstring& text, bool databaseError);
    // False, with the error text, when there is no data-access object.
    bool HaveDatabase();
    // The error of a logger that has no database twin (not synchronised).
    bool FailNotSynchronized(const CDetectedDevice& device);
    // Looks for a keyed row (`find` sets `found`, and answers false when the look fails) and adds it when there is
    // none (`add`), again after a pause while another program's row of the same key, not committed yet, refuses
    // the insert; true once the row is there. False when a look fails, the connection is down, or the tries are
    // spent.
    bool FindOrAdd(const std::function<bool(bool& found)>& find, const std::function<bool()>& add);
    // The writes of the two steps above, inside the transaction that holds the type's row.
    bool WriteVariableSpecification(CDBDeviceTypeDescr& type, CDevMap& map, CDetectedDevice* device);
    bool WriteLogicTemplates(const CDBDeviceTypeDescr& type);

    // The user interface's data-access object; not owned.
    CdbLoggers* m_database = nullptr;
    std::wstring m_errorText;
    bool m_typeInfoMissing = false;
    Clock m_clock;
};
