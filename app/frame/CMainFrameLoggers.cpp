// The logger side of the main frame: the device search, the "Connected devices" menu and the logger commands.
#include "app/frame/CMainFrame.h"

#include "app/shell/CBusyState.h"
#include "app/shell/CDialogOpeners.h"
#include "app/frame/CFrameIcons.h"
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/CWorkerWaiter.h"
#include "app/shell/DatabaseFailureBox.h"
#include "app/shell/DisplayDates.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CFlagBearer.h"
#include "devices/CKX5Info.h"
#include "devices/CLoggerSleuthhound.h"
#include "foundation/ResourceStrings.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>

#include <algorithm>
#include <ctime>
#include <iterator>
#include <memory>
#include <string>
#include <utility>

namespace {

// Resource string ids, each read through ShellText, LoadResourceString or FormatResourceString
// when a box or menu text is built, so the menu texts are looked up again on each rebuild.
constexpr std::uint32_t IDS_NO_CONNECTED_DEVICES = 40280;
constexpr std::uint32_t IDS_NOT_FOUND = 40310;
constexpr std::uint32_t IDS_NOT_FOUND_WITH_ERRORS = 40311;
constexpr std::uint32_t IDS_ONE_FOUND = 40312;
constexpr std::uint32_t IDS_ONE_PORT = 40313;
constexpr std::uint32_t IDS_ONE_INTERNAL_NAME = 40314;
constexpr std::uint32_t IDS_ONE_FIRMWARE = 40315;
constexpr std::uint32_t IDS_ONE_SERIAL = 40316;
constexpr std::uint32_t IDS_ONE_LABEL = 40317;
constexpr std::uint32_t IDS_SEVERAL_FOUND = 40318;
constexpr std::uint32_t IDS_SEVERAL_LINE = 40319;
constexpr std::uint32_t IDS_SEARCH_ERRORS = 40320;
constexpr std::uint32_t IDS_REPLACE_BATTERY = 40321;
constexpr std::uint32_t IDS_CLOCK_NEEDS_SYNC = 40322;
constexpr std::uint32_t IDS_CLOCK_LOGGER_TIME = 40323;
constexpr std::uint32_t IDS_CLOCK_DEVIATION = 40324;
constexpr std::uint32_t IDS_CLOCK_ASK_SYNC = 40325;
constexpr std::uint32_t IDS_DAYS = 40209;
constexpr std::uint32_t IDS_HOURS = 40210;
constexpr std::uint32_t IDS_MINUTES = 40212;
constexpr std::uint32_t IDS_SECONDS = 40213;
constexpr std::uint32_t IDS_NOT_SYNCHRONIZED = 40353;
constexpr std::uint32_t IDS_NO_LOGIC = 40354;
constexpr std::uint32_t IDS_MENU_CONNECTED = 41120;
constexpr std::uint32_t IDS_MENU_LOGGER = 41122;
constexpr std::uint32_t IDS_MENU_DOWNLOAD = 41123;
constexpr std::uint32_t IDS_MENU_TIME_SYNC = 41124;
constexpr std::uint32_t IDS_MENU_SETTINGS = 41125;
constexpr std::uint32_t IDS_MENU_BATTERY = 41126;
constexpr std::uint32_t IDS_MENU_CLOCK = 41127;
constexpr std::uint32_t IDS_MENU_CHANNELS = 41128;
constexpr std::uint32_t IDS_SEARCH_NOT_STARTED = 46800;

// A KX5 logger whose reported Battery is below this many volts gets the replace-battery warning
// after its settings are read; exactly this value gets none.
constexpr float kLowBatteryVolts = 3.0f;

// The block of each logger command in 3000 to 3119, and its text in the loggers' submenus.
struct LoggerBlock {
    // First range command of the block; the entry for the logger at list position i carries first
    // + i, for i below kLoggersInMenu.
    int first;
    // The plain command that the range maps to; 0 marks a separator row, which every loop over the
    // table skips or turns into a separator.
    int command;
    // Resource id of the entry's text in each logger's menu.
    std::uint32_t text;
};
// Row order is the entry order in every logger's menu; the zero row puts a separator between
// download, settings and time synchronization and the three service commands.
constexpr LoggerBlock kLoggerBlocks[] = {
    {CMainFrame::kFirstLoggerDownload, CMainFrame::kCommandDownload, IDS_MENU_DOWNLOAD},
    {CMainFrame::kFirstLoggerSettings, CMainFrame::kCommandLoggerSettings, IDS_MENU_SETTINGS},
    {CMainFrame::kFirstLoggerTimeSynchronization, CMainFrame::kCommandTimeSynchronization, IDS_MENU_TIME_SYNC},
    {0, 0, 0},
    {CMainFrame::kFirstLoggerBattery, CMainFrame::kCommandBatteryReplacement, IDS_MENU_BATTERY},
    {CMainFrame::kFirstLoggerClockCalibration, CMainFrame::kCommandClockCalibration, IDS_MENU_CLOCK},
    {CMainFrame::kFirstLoggerChannelCalibration, CMainFrame::kCommandChannelCalibration, IDS_MENU_CHANNELS},
};

// The logger command of a range command; 0 outside 3000 to 3119.
int CommandOfRange(int rangeCommand, int& index)
{
    // A command matches a block when first <= command < first + kLoggersInMenu; for example,
    // kFirstLoggerSettings + 2 gives index 2 and kCommandLoggerSettings.
    for (const LoggerBlock& block : kLoggerBlocks) {
        if (block.command != 0 && rangeCommand >= block.first && rangeCommand < block.first + CMainFrame::kLoggersInMenu) {
            index = rangeCommand - block.first;
            return block.command;
        }
    }
    // Here index is left as the caller set it, so callers start it at 0.
    return 0;
}

// The logger command of a pane's message; 0 for any other message.
int CommandOfMessage(int message)
{
    // Pane messages map onto the same command ids as the menu ranges, so both paths end in
    // RunLoggerCommand.
    switch (message) {
    case CMainFrame::kMessageLoggerSettings:
        return CMainFrame::kCommandLoggerSettings;
    case CMainFrame::kMessageDownload:
        return CMainFrame::kCommandDownload;
    case CMainFrame::kMessageTimeSynchronization:
        return CMainFrame::kCommandTimeSynchronization;
    case CMainFrame::kMessageBatteryReplacement:
        return CMainFrame::kCommandBatteryReplacement;
    case CMainFrame::kMessageClockCalibration:
        return CMainFrame::kCommandClockCalibration;
    case CMainFrame::kMessageChannelCalibration:
        return CMainFrame::kCommandChannelCalibration;
    default:
        return 0;
    }
}

QString Line(const std::wstring& text)
{
    // Every piece of a message box gets its own trailing newline, so pieces joined with + stack as
    // lines.
    return QString::fromStdWString(text) + QLatin1Char('\n');
}

// "+ 2 d 3 h", "- 5 m 1 s": the sign and the non-zero parts of the deviation.
std::wstring DeviationText(std::int64_t deviationSeconds)
{
    // Only a positive value gets "+", so a deviation of 0 would read as "-".
    std::wstring text = deviationSeconds > 0 ? L"+" : L"-";
    // The sign is already in the text, so the parts below are all computed from the absolute
    // value.
    const std::uint64_t magnitude = deviationSeconds < 0 ? static_cast<std::uint64_t>(-deviationSeconds)
                                                         : static_cast<std::uint64_t>(deviationSeconds);
    // Worked example: 183600 s gives 2 days (172800), then 10800 s gives 3 hours, with 0 minutes
    // and 0 seconds, so only two parts are appended.
    const std::uint32_t days = static_cast<std::uint32_t>(magnitude / 86400);
    const std::uint32_t hours = static_cast<std::uint32_t>(magnitude % 86400 / 3600);
    const std::uint32_t minutes = static_cast<std::uint32_t>(magnitude % 3600 / 60);
    const std::uint32_t seconds = static_cast<std::uint32_t>(magnitude % 60);
    const std::pair<std::uint32_t, std::uint32_t> parts[] = {
        {days, IDS_DAYS}, {hours, IDS_HOURS}, {minutes, IDS_MINUTES}, {seconds, IDS_SECONDS}};
    // Zero parts are skipped; a deviation of exactly one day shows only the day part.
    for (const auto& [value, textId] : parts) {
        if (value != 0)
            text += L" " + FormatResourceString(textId, value);
    }
    return text;
}

}

// Runs once when the frame is built: the menu starts with only Search, and each time it opens,
// aboutToShow refreshes which commands are enabled.
void CMainFrame::BuildConnectedDevicesMenu()
{
    // Its place is the fourth of the menu bar, between View and Tools.
    m_connectedMenu = menuBar()->addMenu(ShellText(IDS_MENU_CONNECTED));
    m_connectedMenu->addAction(&Command(kCommandSearch));
    DropLoggerMenuItems();
    connect(m_connectedMenu, &QMenu::aboutToShow, this, &CMainFrame::UpdateLoggerCommands);
}

// Called after a search and after the connected list changes; it redoes the whole popup from the
// document's current list.
void CMainFrame::RebuildConnectedDevicesMenu()
{
    // Before BuildConnectedDevicesMenu has run there is no menu to fill.
    if (m_connectedMenu == nullptr)
        return;
    // clear() only takes the actions out of the menu; the logger entries are children of the
    // frame, so DropLoggerMenuItems must schedule their deletion.
    m_connectedMenu->clear();
    DropLoggerMenuItems();
    // The title is reset because a single-logger layout replaces it with that logger's caption.
    m_connectedMenu->setTitle(ShellText(IDS_MENU_CONNECTED));

    const CKelvaroDoc* document = m_app.GetCurrentDocument();
    // While m_connectedClearing is set, the list counts as empty. The count is capped because each
    // block has only kLoggersInMenu range commands.
    const std::size_t listed = document == nullptr || m_connectedClearing ? 0 : document->GetConnected().size();
    const int shown = static_cast<int>(std::min<std::size_t>(listed, kLoggersInMenu));
    // With one logger its entries use index 0 and go straight into the top menu; with several,
    // submenu i uses index i, matching position i in GetConnected.
    if (shown == 1) {
        // One logger: its commands are the popup itself, under its own caption.
        m_connectedMenu->setTitle(QString::fromStdWString(
            FormatResourceString(IDS_MENU_LOGGER, document->GetConnected().front()->GetSerialNumber())));
        AddLoggerEntries(*m_connectedMenu, 0);
    } else if (shown > 1) {
        auto logger = document->GetConnected().begin();
        for (int index = 0; index < shown; ++index, ++logger) {
            // Owned by the frame, as the entries are.
            auto* submenu = new QMenu(
                QString::fromStdWString(FormatResourceString(IDS_MENU_LOGGER, (*logger)->GetSerialNumber())),
                this);
            // The submenu is tracked with its entries, so the next DropLoggerMenuItems removes it
            // as well.
            m_loggerMenuItems.emplace_back(submenu);
            AddLoggerEntries(*submenu, index);
            m_connectedMenu->addMenu(submenu);
        }
    }
    // Search is always last, after a separator, even when no logger is listed.
    m_connectedMenu->addSeparator();
    m_connectedMenu->addAction(&Command(kCommandSearch));
    // Enabled states are set right away instead of waiting for the menu to open.
    UpdateLoggerCommands();
}

void CMainFrame::DropLoggerMenuItems()
{
    // A rebuild may come from a command of these very entries: they go once it has returned.
    for (const QPointer<QObject>& item : m_loggerMenuItems) {
        // A QPointer is null once its object is gone, so entries already destroyed are skipped;
        // deleteLater waits until control returns to the event loop.
        if (item)
            item->deleteLater();
    }
    // The list is emptied at once, so entries added afterwards are the only ones
    // UpdateLoggerCommands walks.
    m_loggerMenuItems.clear();
}

// Adds one action per non-separator row of kLoggerBlocks, in table order, each bound to the range
// command block.first + index.
void CMainFrame::AddLoggerEntries(QMenu& menu, int index)
{
    for (const LoggerBlock& block : kLoggerBlocks) {
        if (block.command == 0) {
            menu.addSeparator();
            continue;
        }
        const int command = block.first + index;
        // Owned by the frame, so that emptying the menu never deletes an entry whose command is running.
        auto* action = new QAction(ShellText(block.text), this);
        // The range command is stored in the action's data, where UpdateLoggerCommands decodes it
        // again with CommandOfRange.
        action->setData(command);
        // Only the download entry carries an icon.
        if (block.command == kCommandDownload)
            action->setIcon(FrameCommandIcon(kCommandDownload));
        CBusyState::Instance().MarkChanging(action);
        // The lambda captures the range command by value, so triggering the entry calls
        // OnLoggerRangeCommand with it.
        connect(action, &QAction::triggered, this, [this, command] { OnLoggerRangeCommand(command); });
        m_loggerMenuItems.emplace_back(action);
        menu.addAction(action);
    }
}

// Download needs a logger matched to a database device and no search running; settings need the
// matched device; time synchronization needs only a logger; the three service commands refuse KX5
// loggers; any other command stays enabled.
bool CMainFrame::IsLoggerCommandEnabled(int command, CDetectedDevice* logger) const
{
    switch (command) {
    case kCommandDownload:
        return !IsSearching() && logger != nullptr && logger->m_device != nullptr;
    case kCommandLoggerSettings:
        return logger != nullptr && logger->m_device != nullptr;
    case kCommandTimeSynchronization:
        return logger != nullptr;
    case kCommandBatteryReplacement:
    case kCommandClockCalibration:
    case kCommandChannelCalibration:
        return logger != nullptr && !logger->IsKX5();
    default:
        return true;
    }
}

// Two layers are updated: the shared commands follow the document's current logger, and each menu
// entry follows the logger at its own index.
void CMainFrame::UpdateLoggerCommands()
{
    const CKelvaroDoc* document = m_app.GetCurrentDocument();
    CDetectedDevice* current = document != nullptr ? document->GetCurrentConnected() : nullptr;
    Command(kCommandSearch).setEnabled(!IsSearching());
    for (const LoggerBlock& block : kLoggerBlocks) {
        if (block.command != 0)
            Command(block.command).setEnabled(IsLoggerCommandEnabled(block.command, current));
    }
    // With no document, or while clearing, the range entries keep their earlier states.
    if (document == nullptr || m_connectedClearing)
        return;
    for (const QPointer<QObject>& item : m_loggerMenuItems) {
        auto* action = qobject_cast<QAction*>(item.data());
        if (action == nullptr)
            continue;
        int index = 0;
        const int command = CommandOfRange(action->data().toInt(), index);
        // An entry whose index is past the end of the list, for example after the list shrank, is
        // left enabled; triggering it then fails in SelectConnectedLogger.
        if (static_cast<std::size_t>(index) >= document->GetConnected().size()) {
            action->setEnabled(true);
            continue;
        }
        auto logger = document->GetConnected().begin();
        std::advance(logger, index);
        // Each entry is judged against its own logger, so one logger's entry can be disabled while
        // another's is enabled.
        action->setEnabled(IsLoggerCommandEnabled(command, logger->get()));
    }
}

// Makes the logger at list position index current; it returns false for an index outside both the
// menu range and the list, for a null entry, or when the document refuses the logger.
bool CMainFrame::SelectConnectedLogger(int index)
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document == nullptr || index < 0 || index >= kLoggersInMenu
        || static_cast<std::size_t>(index) >= document->GetConnected().size())
        return false;
    auto logger = document->GetConnected().begin();
    std::advance(logger, index);
    if (*logger == nullptr || !document->SetCurrentConnected(logger->get()))
        return false;
    // The shared commands are refreshed because the current logger has changed.
    UpdateLoggerCommands();
    return true;
}

// The logger picked from the menu stays current after the command; only the pane's message path
// puts the earlier one back.
void CMainFrame::OnLoggerRangeCommand(int command)
{
    int index = 0;
    const int loggerCommand = CommandOfRange(command, index);
    // A command outside every block, or one refused while a change is blocked, does nothing.
    if (loggerCommand == 0 || CBusyState::Instance().RefuseChange(QStringLiteral("Logger command %1").arg(command)))
        return;
    if (SelectConnectedLogger(index))
        RunLoggerCommand(loggerCommand);
}

// A null logger returns kResultPointerError; every other outcome, including a refusal, returns 0.
long CMainFrame::OnLoggerCommandMessage(int message, CDetectedDevice* logger)
{
    if (logger == nullptr)
        return kResultPointerError;
    const int command = CommandOfMessage(message);
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (command == 0 || document == nullptr
        || CBusyState::Instance().RefuseChange(QStringLiteral("Logger command %1").arg(command)))
        return 0;
    CDetectedDevice* saved = document->GetCurrentConnected();
    // The counter is compared after the command; a change means the connected list was emptied
    // meanwhile, so the saved pointer is not restored.
    const std::uint64_t clears = m_connectedClears;
    if (!document->SetCurrentConnected(logger))
        return 0;
    RunLoggerCommand(command);
    // A logger the document dropped meanwhile (a failed identity check) is never made current again.
    document->SetCurrentConnected(clears == m_connectedClears ? saved : nullptr);
    // The shared commands are refreshed against the logger that is current after the restore.
    UpdateLoggerCommands();
    return 0;
}

void CMainFrame::RunLoggerCommand(int command)
{
    // The refusal is checked again here, so this method refuses on its own whichever caller
    // reaches it.
    if (CBusyState::Instance().RefuseChange(QStringLiteral("Logger command %1").arg(command)))
        return;
    {
        CBusyState::Guard busy;
        RunLoggerCommandBusy(command);
    }
    // After the wait, so that the states asked for land on the entries made during it.
    UpdateLoggerCommands();
}

// Runs one logger command on the current logger; an unknown command does nothing.
void CMainFrame::RunLoggerCommandBusy(int command)
{
    switch (command) {
    case kCommandDownload:
        OnDownloadData();
        break;
    case kCommandLoggerSettings:
        OnLoggerSettings();
        break;
    case kCommandTimeSynchronization:
        OnTimeSynchronization();
        break;
    case kCommandBatteryReplacement:
        OnBatteryReplacement();
        break;
    case kCommandClockCalibration:
        OnClockCalibration();
        break;
    case kCommandChannelCalibration:
        OnChannelCalibration();
        break;
    default:
        break;
    }
}

// Dereferences the document without a check, so each caller first makes sure there is a current
// document with a current logger.
int CMainFrame::OpenLoggerDialog(ShellDialog dialog)
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    DialogRequest request;
    request.parent = this;
    request.connected = document->GetCurrentConnected();
    // The dialog gets no device when no logger is current.
    request.device = request.connected != nullptr ? request.connected->m_device : nullptr;
    return CDialogOpeners::Open(dialog, request);
}

// Checks the document, the search, the current logger and its matched device in turn, each failing
// step ending with a box or a plain return, before opening the download dialog.
void CMainFrame::OnDownloadData()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document == nullptr || IsSearching())
        return;
    CDetectedDevice* logger = document->GetCurrentConnected();
    if (logger == nullptr) {
        ShellMessage(this, ShellText(IDS_NO_CONNECTED_DEVICES), QMessageBox::Information);
        return;
    }
    CDevice* device = logger->m_device;
    if (device == nullptr) {
        ShellMessage(this,
                     QString::fromStdWString(FormatResourceString(IDS_NOT_SYNCHRONIZED, logger->GetSerialNumber(),
                                                                  logger->GetInternalName(),
                                                                  logger->GetFirmwareVersion())),
                     QMessageBox::Information);
        return;
    }
    // The views are reset only when the current device actually changes and the document accepts
    // it.
    if (document->GetCurrentDevice() != device && document->SetCurrentDevice(device))
        document->UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintCurrentDataReset, device));
    // This check comes after the device switch, so the views already show the device even when the
    // download is refused.
    if (device->m_hasLogic == 0) {
        ShellMessage(this,
                     QString::fromStdWString(FormatResourceString(IDS_NO_LOGIC, logger->GetSerialNumber(),
                                                                  logger->GetInternalName(),
                                                                  logger->GetFirmwareVersion())),
                     QMessageBox::Information);
        return;
    }
    // Settings of a non-KX5 logger are read again before the download; the result is not checked.
    if (!logger->IsKX5())
        CDeviceExchangeService().ReadSettings(*logger);

    // The dialog reports a failed identity check through this flag.
    bool identityCheckFailed = false;
    DialogRequest request;
    request.parent = this;
    request.connected = logger;
    request.device = device;
    request.identityCheckFailed = &identityCheckFailed;
    const int result = CDialogOpeners::Open(ShellDialog::Download, request);
    // The connected list is emptied only when the dialog was not accepted and the check failed.
    if (result != QDialog::Accepted && identityCheckFailed)
        document->RemoveAllConnected();
}

void CMainFrame::OnLoggerSettings()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    CDetectedDevice* logger = document != nullptr ? document->GetCurrentConnected() : nullptr;
    if (logger == nullptr || logger->m_device == nullptr)
        return;
    // Requires the matched device, as IsLoggerCommandEnabled does; a KX5 logger gets its own
    // settings dialog.
    OpenLoggerDialog(logger->IsKX5() ? ShellDialog::KX5Settings : ShellDialog::LoggerSettings);
}

void CMainFrame::OnTimeSynchronization()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    // No dialog here: the exchange service sets the logger's time directly, and its result is not
    // checked.
    if (CDetectedDevice* logger = document != nullptr ? document->GetCurrentConnected() : nullptr)
        CDeviceExchangeService().SynchronizeTime(*logger);
}

void CMainFrame::OnBatteryReplacement()
{
    // Permission is asked before the document is looked at.
    if (!m_app.IsActionAllowed(ActionKey::kBattery, false))
        return;
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document != nullptr && document->GetCurrentConnected() != nullptr)
        OpenLoggerDialog(ShellDialog::Battery);
}

void CMainFrame::OnClockCalibration()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    // Clock and channel calibration both need a current logger and the factory permission.
    if (document == nullptr || document->GetCurrentConnected() == nullptr
        || !m_app.IsActionAllowed(ActionKey::kFactory, false))
        return;
    OpenLoggerDialog(ShellDialog::Clock);
}

void CMainFrame::OnChannelCalibration()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    if (document == nullptr || document->GetCurrentConnected() == nullptr
        || !m_app.IsActionAllowed(ActionKey::kFactory, false))
        return;
    OpenLoggerDialog(ShellDialog::Calibration);
}

void CMainFrame::OnSearchDevices()
{
    CKelvaroDoc* document = m_app.GetCurrentDocument();
    // A search refused while busy, without a document, or while one is already running does
    // nothing.
    if (CBusyState::Instance().RefuseChange(QStringLiteral("Search")) || document == nullptr || IsSearching())
        return;
    {
        // The whole search, its boxes and dialogs included, is one wait: nothing may reload the document under it.
        CBusyState::Guard busy;
        // m_searching is handed to CFlagBearer for the scope of the search.
        CFlagBearer searching(&m_searching);
        SearchDevices(*document);
    }
    // Runs after the guard has gone out of scope, so Search and Download become enabled again.
    UpdateLoggerCommands();
}

void CMainFrame::SearchDevices(CKelvaroDoc& document)
{
    // With the search flag now set, this disables Search and Download before the search begins.
    UpdateLoggerCommands();
    // The old list, count and menu are cleared first, so entries for loggers from an earlier
    // search cannot be triggered.
    document.RemoveAllConnected();
    ShowLoggerCount(0);
    RebuildConnectedDevicesMenu();

    // Deleted only after its worker has ended, with the loggers it found.
    auto hound = std::make_unique<CLoggerSleuthhound>();
    hound->SetSharedLogger(m_app.GetProgramLog());
    hound->SetSearchLimit(m_searchLimit);
    if (m_portLister)
        hound->SetPortLister(m_portLister);
    // If the worker cannot start, an error box is shown and the list stays empty.
    if (!hound->Start()) {
        ShellMessage(this, Line(LoadResourceString(IDS_NOT_FOUND_WITH_ERRORS)) + ShellText(IDS_SEARCH_NOT_STARTED),
                     QMessageBox::Critical);
        return;
    }
    // Blocks until the hound's worker has ended; only then are its results read.
    CWorkerWaiter::WaitFor(*hound);

    const std::size_t count = hound->GetDeviceCount();
    // With nothing found, the box is an error when the search reported errors and plain
    // information otherwise.
    if (count == 0) {
        if (hound->HasErrors()) {
            ShellMessage(this,
                         Line(LoadResourceString(IDS_NOT_FOUND_WITH_ERRORS)) + QString::fromStdWString(hound->GetErrorText()),
                         QMessageBox::Critical);
        } else {
            ShellMessage(this, ShellText(IDS_NOT_FOUND), QMessageBox::Information);
        }
        return;
    }
    QString text;
    // One logger gets a box with one line per detail; several get one summary line each.
    if (count == 1) {
        ShowLoggerCount(1);
        const CDetectedDevice& logger = hound->GetDevice(0);
        text = Line(LoadResourceString(IDS_ONE_FOUND)) + Line(FormatResourceString(IDS_ONE_PORT, logger.GetPortName()))
               + Line(FormatResourceString(IDS_ONE_INTERNAL_NAME, logger.GetInternalName()))
               + Line(FormatResourceString(IDS_ONE_FIRMWARE, logger.GetFirmwareVersion()))
               + Line(FormatResourceString(IDS_ONE_SERIAL, logger.GetSerialNumber()))
               + Line(FormatResourceString(IDS_ONE_LABEL, logger.GetLabel()));
    } else {
        ShowLoggerCount(count);
        text = Line(FormatResourceString(IDS_SEVERAL_FOUND, static_cast<int>(count)));
        for (std::size_t i = 0; i < count; ++i) {
            const CDetectedDevice& logger = hound->GetDevice(i);
            text += Line(FormatResourceString(IDS_SEVERAL_LINE, logger.GetPortName(), logger.GetInternalName(),
                                              logger.GetFirmwareVersion(), logger.GetSerialNumber(),
                                              logger.GetLabel()));
        }
    }
    ShellMessage(this, text, QMessageBox::Information);
    // Errors are reported even when loggers were found, in a second box after the summary.
    if (hound->HasErrors()) {
        ShellMessage(this, Line(LoadResourceString(IDS_SEARCH_ERRORS)) + QString::fromStdWString(hound->GetErrorText()),
                     QMessageBox::Critical);
    }

    // Each found logger is copied into the document; a null return from AddConnected skips it.
    for (std::size_t i = 0; i < count; ++i) {
        CDetectedDevice* logger =
            document.AddConnected(std::make_unique<CDetectedDevice>(hound->GetDevice(i)), true);
        if (logger == nullptr)
            continue;
        // The first logger added becomes the current one.
        if (document.GetCurrentConnected() == nullptr)
            document.SetCurrentConnected(logger);
        // A logger that fails processing stays in the list but cannot become the current device.
        if (!ProcessFoundLogger(*logger))
            continue;
        // The first processed logger with a matched device becomes the current device, and the
        // views are reset to it.
        if (document.GetCurrentDevice() == nullptr && logger->m_device != nullptr
            && document.SetCurrentDevice(logger->m_device))
            document.UpdateAllViews(CUpdateHint(CKelvaroDoc::kHintCurrentDataReset, logger->m_device));
    }
    // The menu is rebuilt once, after all loggers are added.
    RebuildConnectedDevicesMenu();
}

// Reads the settings, asks for factory data when the serial number is empty, matches the logger in
// the database and checks its clock; it returns false only when a read or the database step fails.
bool CMainFrame::ProcessFoundLogger(CDetectedDevice& logger)
{
    CDeviceExchangeService service;
    if (logger.IsKX5()) {
        if (!service.ReadKX5Settings(logger))
            return false;
        const CKX5Info* info = logger.GetKX5Info();
        // A KX5 logger without info gets no battery warning.
        if (info != nullptr && info->Battery < kLowBatteryVolts)
            ShellMessage(this, ShellText(IDS_REPLACE_BATTERY), QMessageBox::Warning);
    } else if (!service.ReadSettings(logger)) {
        return false;
    }

    // A logger with no serial number opens the factory dialog when the factory action is allowed.
    if (logger.GetSerialNumber().empty() && m_app.IsActionAllowed(ActionKey::kFactory, true)) {
        DialogRequest request;
        request.parent = this;
        request.connected = &logger;
        CDialogOpeners::Open(ShellDialog::Factory, request);
    }

    CDeviceSynchronizeTool synchronizer;
    // A database failure is reported to the app and shown, and the clock is not checked.
    if (!synchronizer.Synchronize(&logger)) {
        m_app.ReportDatabaseError(true);
        ShellMessage(this, DatabaseFailureBox(synchronizer.GetErrorText()), QMessageBox::Critical);
        return false;
    }
    // The clock check never changes the result.
    CheckLoggerClock(logger);
    return true;
}

// Asks whether to set the logger's clock when it differs from the computer's by more than
// kClockToleranceSeconds; a failed time read asks nothing.
void CMainFrame::CheckLoggerClock(CDetectedDevice& logger)
{
    CDeviceExchangeService service;
    if (!service.ReadTime(logger))
        return;
    const std::int64_t deviation =
        static_cast<std::int64_t>(logger.GetDeviceTime()) - static_cast<std::int64_t>(std::time(nullptr));
    // The tolerance is inclusive on both sides. Worked example: a logger 3725 s ahead shows a
    // deviation of "+ 1 h 2 m 5 s" when it is outside the tolerance.
    if (deviation <= kClockToleranceSeconds && deviation >= -kClockToleranceSeconds)
        return;
    const QString question =
        Line(FormatResourceString(IDS_CLOCK_NEEDS_SYNC, logger.GetSerialNumber()))
        + Line(FormatResourceString(IDS_CLOCK_LOGGER_TIME,
                                    FormatDisplayDateTime(logger.GetDeviceTime()).toStdWString()))
        + QString::fromStdWString(LoadResourceString(IDS_CLOCK_DEVIATION) + L" " + DeviationText(deviation))
        + QLatin1Char('\n') + ShellText(IDS_CLOCK_ASK_SYNC);
    // The time is set only on a yes, and its result is not checked.
    if (ShellAskYesNo(this, question))
        service.SynchronizeTime(logger);
}
