// The logger settings sheet: its pages, Read and Apply, restoring defaults, stopping logging, and profile files.
#include "settingsui/CDialogLoggerSettings.h"

#include "app/shell/CFileDialogFolders.h"
#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/CWaitCursor.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CDocumentServices.h"
#include "devices/CUserInterface.h"
#include "settingsui/CPropertyPageLoggerSettingsButtons.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel.h"
#include "settingsui/CPropertyPageLoggerSettingsCommon.h"
#include "settingsui/CPropertyPageLoggerSettingsReport.h"
#include "settingsui/CPropertyPageLoggerSettingsStart.h"
#include "settingsui/SettingsText_p.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QStringList>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using settingsui::Format;
using settingsui::Text;

namespace {

// The profile files' suffix: both file dialogs filter on it and add it to a name typed without it,
// and Save proposes it in its default name.
const QString kProfileSuffix = QStringLiteral("pzf");

// Load offers this filter first and the filter of message 47909 second; Save offers this one
// alone.
QString ProfileFilter()
{
    return Format(47908, kProfileSuffix.toStdWString());
}

}  // namespace

// Only the widgets are built here; the logger is read and the pages are made in OnInitDialog,
// which DoModal runs before showing the sheet.
CDialogLoggerSettings::CDialogLoggerSettings(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(47900));
    BuildControls();
}

void CDialogLoggerSettings::BuildControls()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QString::number(kTabs));
    connect(m_tabs, &QTabWidget::currentChanged, this, &CDialogLoggerSettings::OnTabChanged);

    // Each button gets its message text, its control number as object name, and one handler of
    // this dialog.
    auto button = [this](std::uint32_t text, int number, void (CDialogLoggerSettings::*handler)()) {
        auto* pushButton = new QPushButton(Text(text), this);
        pushButton->setObjectName(QString::number(number));
        // Enter never presses a button of the sheet.
        pushButton->setAutoDefault(false);
        connect(pushButton, &QPushButton::clicked, this, handler);
        return pushButton;
    };
    QPushButton* read = button(47901, kReadButton, &CDialogLoggerSettings::OnReadSettings);
    QPushButton* restore = button(47902, kRestoreButton, &CDialogLoggerSettings::OnRestoreDefaults);
    QPushButton* load = button(47903, kLoadButton, &CDialogLoggerSettings::OnLoadProfile);
    QPushButton* save = button(47904, kSaveButton, &CDialogLoggerSettings::OnSaveProfile);
    m_stopButton = button(47905, kStopButton, &CDialogLoggerSettings::OnStopLogging);
    QPushButton* apply = button(47906, kApplyButton, &CDialogLoggerSettings::OnApplySettings);
    // Close goes through reject; Escape never does, since keyPressEvent swallows it.
    QPushButton* close = button(47907, kCloseButton, &CDialogLoggerSettings::reject);

    // Read and restore keep to the left, the profile buttons to the middle, the others to the right.
    auto* buttons = new QGridLayout;
    buttons->addWidget(read, 0, 0);
    buttons->addWidget(restore, 1, 0);
    // Columns 1 and 3 stay empty and take all spare width, so the three groups drift apart as the
    // sheet widens.
    buttons->setColumnStretch(1, 1);
    buttons->addWidget(load, 0, 2);
    buttons->addWidget(save, 1, 2);
    buttons->setColumnStretch(3, 1);
    buttons->addWidget(m_stopButton, 0, 4);
    buttons->addWidget(apply, 0, 5);
    buttons->addWidget(close, 1, 5);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
}

// Loads the logical parameters, then reads the logger into m_profile, and only then makes the
// pages, which all hold a pointer to m_profile and so see every later read, apply and profile
// load.
bool CDialogLoggerSettings::OnInitDialog()
{
    setWindowTitle(Format(40521, m_device->GetSerialNumber()));
    if (m_device->m_device != nullptr) {
        // Without logical parameters the sheet goes on; the tool has reported why.
        CDeviceSynchronizeTool tool;
        tool.LoadDeviceLogic(*m_device->m_device);
    }
    // A failed read ends here, before any page exists, and DoModal then returns Rejected without
    // showing the sheet.
    if (!ReadSettings())
        return false;

    // Emptied first so that a second run does not add a second set of pages.
    m_tabs->clear();
    m_pages.clear();
    AddPage(new CPropertyPageLoggerSettingsCommon(m_device, &m_profile));
    AddPage(new CPropertyPageLoggerSettingsStart(m_device, &m_profile));
    AddPage(new CPropertyPageLoggerSettingsButtons(m_device, &m_profile));
    AddPage(new CPropertyPageLoggerSettingsReport(m_device, &m_profile));
    // Channel pages only with the logical parameters that caption them; made once, whatever a later read finds.
    if (m_device->m_device != nullptr && m_device->m_device->m_logicLoaded) {
        // The count comes from the header just read: four channels give four channel pages after
        // the four fixed ones, tabs 4 to 7.
        for (std::size_t channel = 0; channel < m_profile.Header.ChannelCount; ++channel)
            AddPage(new CPropertyPageLoggerSettingsChannel(m_device, &m_profile, channel));
    }
    // The first addTab already made tab 0 current, so this emits no change; the explicit call
    // gives the first page the focus.
    m_tabs->setCurrentIndex(0);
    OnTabChanged(0);
    UpdateMinimumSize();
    // The sheet opens at the smallest size that holds its largest page.
    resize(minimumSize());
    return true;
}

int CDialogLoggerSettings::DoModal()
{
    if (!OnInitDialog())
        return QDialog::Rejected;
    return CShellHooks::Current().ExecDialog(*this);
}

// Tabs and m_pages grow together, so a tab's index is its page's index in m_pages, which
// OnTabChanged and ApplyPages rely on.
void CDialogLoggerSettings::AddPage(CSettingsSheetPage* page)
{
    m_tabs->addTab(page, page->windowTitle());
    m_pages.push_back(page);
}

void CDialogLoggerSettings::UpdateMinimumSize()
{
    // The tab control's own minimum holds the largest page's and the frame around it.
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    // Neither side goes below kMinimumExtent, whatever the pages need.
    setMinimumSize(std::max(needed.width(), kMinimumExtent), std::max(needed.height(), kMinimumExtent));
}

void CDialogLoggerSettings::OnTabChanged(int index)
{
    // The index is -1 while the tab control is empty, as after clear.
    if (index >= 0 && static_cast<std::size_t>(index) < m_pages.size())
        m_pages[static_cast<std::size_t>(index)]->setFocus();
}

void CDialogLoggerSettings::keyPressEvent(QKeyEvent* event)
{
    // Return, Enter and Escape are consumed here, so none of them accepts, rejects or presses
    // anything; other keys get the dialog's usual handling.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool CDialogLoggerSettings::ReadSettings()
{
    // The service reads into the logger's own profile, which is then copied; on failure m_profile
    // and the Stop button stay as they were.
    CDeviceExchangeService service;
    if (!service.ReadSettings(*m_device))
        return false;
    m_profile = *m_device->GetProfile();
    // Logging that does not run cannot be stopped; a later read never enables the button again.
    if (m_profile.Header.LoggerState == kStateOff || m_profile.Header.LoggerState == kStateMemoryFull)
        m_stopButton->setEnabled(false);
    return true;
}

bool CDialogLoggerSettings::WriteSettings()
{
    CDeviceExchangeService service;
    return service.WriteSettings(*m_device, m_profile);
}

// Stops at the first page that refuses its values and shows that tab; pages before it have already
// written theirs into m_profile.
bool CDialogLoggerSettings::ApplyPages()
{
    for (std::size_t i = 0; i < m_pages.size(); ++i) {
        if (!m_pages[i]->OnApply()) {
            m_tabs->setCurrentIndex(static_cast<int>(i));
            return false;
        }
    }
    return true;
}

void CDialogLoggerSettings::RefreshPages()
{
    for (CSettingsSheetPage* page : m_pages) {
        // sendEvent delivers at once, so each page has shown m_profile again before the next is
        // refreshed.
        QEvent refresh(CSettingsSheetPage::kRefreshEvent);
        QCoreApplication::sendEvent(page, &refresh);
    }
}

void CDialogLoggerSettings::OnReadSettings()
{
    if (ReadSettings())
        RefreshPages();
}

void CDialogLoggerSettings::OnApplySettings()
{
    if (!ApplyPages())
        return;
    const CDeviceProfileBody& body = m_profile.Body;
    // Start by button with button actions below kOnlyStart is refused with a warning and nothing
    // is written; the pages' values stay in m_profile.
    if (body.StartMode == kStartByButton && body.ButtonActions < kOnlyStart) {
        const QStringList lines{
            Text(40530),
            Format(40531, CDeviceProfile::GetStartTypeName(kStartByButton)),
            Format(40532, CDeviceProfile::GetButtonActionName(body.ButtonActions)),
            Text(40533),
        };
        ShellMessage(this, lines.join(QLatin1Char('\n')), QMessageBox::Warning);
        return;
    }
    if (!WriteSettings())
        return;
    // Only after a successful write are the logical parameters brought in line and, if the current
    // document shows this logger, its views reset.
    CDeviceSynchronizeTool tool;
    tool.SyncLogic(*m_device);
    CDocumentServices* document = CUserInterface::Application().GetCurrentDocument();
    if (document != nullptr && m_device->m_device != nullptr && document->GetCurrentDevice() == m_device->m_device)
        document->UpdateAllViews(CDocumentServices::kHintCurrentDataReset, m_device->m_device);
}

void CDialogLoggerSettings::OnRestoreDefaults()
{
    if (!ShellAskYesNo(this, Text(40540)))
        return;
    // Taken before the restore so that a changed logging period can be told afterwards and
    // synchronized.
    const std::uint16_t period = m_device->GetProfile()->Body.Period;
    CDeviceExchangeService service;
    if (!service.RestoreDefaults(*m_device))
        return;
    // The restore leaves the logger's image as it was before; what the logger holds now is read.
    if (ReadSettings())
        RefreshPages();
    if (m_device->GetProfile()->Body.Period != period) {
        CDeviceSynchronizeTool tool;
        tool.SyncLoggingPeriod(*m_device);
    }
}

void CDialogLoggerSettings::OnStopLogging()
{
    const QString question = Text(40541) + QLatin1Char(' ')
                             + Format(40542, CDeviceProfile::GetStartTypeName(kStartByButton)) + QLatin1Char('\n')
                             + Text(40543);
    if (!ShellAskYesNo(this, question))
        return;
    // Sets start by button with button actions of at least kOnlyStart, the pair Apply accepts; the
    // pages are not applied first, and the read that follows the write replaces what they show.
    m_profile.Body.StartMode = kStartByButton;
    m_profile.Body.ButtonActions = std::max(m_profile.Body.ButtonActions, kOnlyStart);
    if (WriteSettings() && ReadSettings())
        RefreshPages();
}

void CDialogLoggerSettings::OnLoadProfile()
{
    CShellHooks::FileRequest request;
    request.filters = QStringList{ProfileFilter(), Text(47909)};
    request.defaultSuffix = kProfileSuffix;
    const QString path = CFileDialogFolders::AskFileName(this, request, CFileDialogFolders::Kind::LoggerProfile);
    // An empty path means the user cancelled.
    if (path.isEmpty())
        return;
    CWaitCursor wait;
    if (LoadProfile(path))
        RefreshPages();
}

bool CDialogLoggerSettings::LoadProfile(const QString& path)
{
    CDeviceProfile loaded;
    if (!loaded.LoadFromFile(path.toStdWString())) {
        ShellMessage(this, Format(41912, path.toStdWString()), QMessageBox::Critical);
        return false;
    }
    std::uint32_t mismatch = 0;
    // Version, body version and channel count are compared in that order; only the first
    // difference is reported and nothing is copied.
    if (loaded.Header.Version != m_profile.Header.Version)
        mismatch = 41913;
    else if (loaded.Header.BodyVersion != m_profile.Header.BodyVersion)
        mismatch = 41914;
    else if (loaded.Header.ChannelCount != m_profile.Header.ChannelCount)
        mismatch = 41915;
    if (mismatch != 0) {
        ShellMessage(this, Text(mismatch), QMessageBox::Critical);
        return false;
    }
    // The question is asked only when the factory action is allowed; otherwise the copy runs with
    // factory false.
    const bool factory = CUserInterface::Application().IsActionAllowed(ActionKey::kFactory, true)
                         && ShellAskYesNo(this, Text(41916));
    // The pages' edits go into m_profile first, so that the copy lays the loaded settings over
    // them.
    if (!ApplyPages())
        return false;
    // A profile with fewer channels than the logger cannot fill its channels; nothing is copied then.
    if (!CDeviceProfile::CopyUserSettings(loaded, m_profile, factory)) {
        ShellMessage(this, Format(41912, path.toStdWString()), QMessageBox::Critical);
        return false;
    }
    return true;
}

void CDialogLoggerSettings::OnSaveProfile()
{
    CShellHooks::FileRequest request;
    request.save = true;
    request.fileName = QStringLiteral("LoggerSettings.") + kProfileSuffix;
    request.filters = QStringList{ProfileFilter()};
    request.defaultSuffix = kProfileSuffix;
    const QString path = CFileDialogFolders::AskFileName(this, request, CFileDialogFolders::Kind::LoggerProfile);
    if (path.isEmpty())
        return;
    CWaitCursor wait;
    // The pages' values go into m_profile before writing, so that the file holds what the sheet
    // shows; a page that refuses stops the save with no file written.
    if (!ApplyPages())
        return;
    if (m_profile.SaveToFile(path.toStdWString()))
        ShellMessage(this, Format(41911, path.toStdWString()), QMessageBox::Information);
    else
        ShellMessage(this, Format(41910, path.toStdWString()), QMessageBox::Critical);
}
