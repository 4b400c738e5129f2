// The KX5 settings sheet: its pages on a copy of the logger, the factory page by right, Read, and Apply to the logger.
#include "settingsui/CDialogKX5Settings.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "database/CdbLoggers.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CDocumentServices.h"
#include "devices/CUserInterface.h"
#include "settingsui/CPropertyPageKX5SettingsChannel.h"
#include "settingsui/CPropertyPageKX5SettingsCommon.h"
#include "settingsui/CPropertyPageKX5SettingsFactory.h"
#include "settingsui/CPropertyPageKX5SettingsStart.h"
#include "settingsui/SettingsText_p.h"
#include "toolkit/TkWindowTitle.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

using settingsui::Format;
using settingsui::Text;

namespace {

constexpr std::uint32_t IDS_TITLE = 40520;
constexpr std::uint32_t IDS_LOGGING = 40510;
constexpr std::uint32_t IDS_DELAYED_START = 40511;
constexpr std::uint32_t IDS_FACTORY = 40512;
constexpr std::uint32_t IDS_UNKNOWN_PARAMETER = 40025;
// This is the logic variable whose elements give the captions of the channel pages.
constexpr wchar_t kChannelValues[] = L"aValue";

}  // namespace

// The copy is taken at construction; the connected logger is not owned and is written only by
// OnApplySettings.
CDialogKX5Settings::CDialogKX5Settings(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device), m_copy(std::make_unique<CDetectedDevice>(*device))
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Format(IDS_TITLE, m_copy->GetSerialNumber()));

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QString::number(kTabs));
    // Every tab shows its whole caption: the sheet widens to the tab strip rather than scrolling it.
    m_tabs->setUsesScrollButtons(false);
    // Moving the focus into the newly shown page sends keyboard input straight to it.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (QWidget* page = m_tabs->widget(index))
            page->setFocus();
    });
    auto button = [this](std::uint32_t textId, int number) {
        auto* pushButton = new QPushButton(Text(textId), this);
        pushButton->setObjectName(QString::number(number));
        // Enter never presses a button of the sheet.
        pushButton->setAutoDefault(false);
        return pushButton;
    };
    QPushButton* read = button(47901, kReadButton);
    QPushButton* apply = button(47906, kApplyButton);
    QPushButton* close = button(47907, kCloseButton);
    connect(read, &QPushButton::clicked, this, [this] { OnReadSettings(); });
    connect(apply, &QPushButton::clicked, this, [this] { OnApplySettings(); });
    // Close goes through reject(), because keyPressEvent swallows Escape.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(read);
    buttons->addWidget(apply);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);
    KeepWindowTitleWhole(*layout);
}

CDialogKX5Settings::~CDialogKX5Settings()
{
    // The pages and their clock timers go before the copy they read.
    DeletePages();
    // The copy is released explicitly after the pages, so the order does not depend on member
    // destruction order.
    m_copy.reset();
}

void CDialogKX5Settings::DeletePages()
{
    // Deleting a page widget also removes it from the tab control, so tabs and m_pages empty
    // together.
    for (const Page& page : m_pages)
        delete page.widget;
    m_pages.clear();
}

template <typename T>
void CDialogKX5Settings::AddPage(T* page, const QString& caption)
{
    m_tabs->addTab(page, caption);
    // Each page's OnApply and OnSettingsRefresh is wrapped so that the sheet can loop over pages
    // of different classes. The wrappers hold raw page pointers, so m_pages must be cleared
    // whenever the pages are deleted.
    m_pages.push_back({page, [page] { return page->OnApply(); }, [page] { page->OnSettingsRefresh(); }});
}

QString CDialogKX5Settings::GetChannelCaption(int channel) const
{
    // Without a device record, every channel caption is the fallback text.
    if (m_copy->m_device == nullptr)
        return Text(IDS_UNKNOWN_PARAMETER);
    const CDeviceLogic logic = m_copy->m_device->FindLogicByVariableName(kChannelValues, channel);
    // A logic id of 0 means no parameter is bound to that element.
    return logic.m_id == 0 ? Text(IDS_UNKNOWN_PARAMETER) : QString::fromStdWString(logic.m_showText);
}

bool CDialogKX5Settings::MayUseFactorySettings() const
{
    // If the application is not a CKelvaroApp, or there is no user or database, the factory page
    // is not offered.
    auto* app = dynamic_cast<CKelvaroApp*>(&CUserInterface::Application());
    if (app == nullptr || app->GetCurrentUser() == nullptr || app->GetDatabase() == nullptr)
        return false;
    bool allowed = false;
    // The call's result says whether the query worked, and the answer itself arrives in allowed. A
    // failed query is reported and treated as a refusal.
    if (!app->GetDatabase()->IsActionAllowed(app->GetCurrentUser()->m_id, ActionKey::kFactory, allowed)) {
        app->ReportDatabaseError(true);
        return false;
    }
    return allowed;
}

void CDialogKX5Settings::OnInitDialog()
{
    // The title is set again so that a repeated initialisation shows the copy's current serial
    // number.
    setWindowTitle(Format(IDS_TITLE, m_copy->GetSerialNumber()));
    if (m_copy->m_device != nullptr) {
        // Without logical parameters the sheet goes on without channel pages; the tool has reported why.
        CDeviceSynchronizeTool tool;
        tool.LoadDeviceLogic(*m_copy->m_device);
    }
    // Earlier pages are removed first, so calling OnInitDialog twice does not duplicate the tabs.
    DeletePages();
    CDetectedDevice* copy = m_copy.get();
    AddPage(new CPropertyPageKX5SettingsCommon(copy), Text(IDS_LOGGING));
    // The three channel pages need the loaded logical parameters; without them the sheet goes
    // straight from the common page to the start page.
    if (copy->m_device != nullptr && copy->m_device->m_logicLoaded) {
        for (int channel = 0; channel < kChannelPages; ++channel)
            AddPage(new CPropertyPageKX5SettingsChannel(copy, channel), GetChannelCaption(channel));
    }
    AddPage(new CPropertyPageKX5SettingsStart(copy), Text(IDS_DELAYED_START));
    if (MayUseFactorySettings())
        AddPage(new CPropertyPageKX5SettingsFactory(copy), Text(IDS_FACTORY));
    m_tabs->setCurrentIndex(0);
    // The common page is always added, so front() exists.
    m_pages.front().widget->setFocus();
    UpdateMinimumSize();
    // The sheet opens at the smallest size that fits every page.
    resize(minimumSize());
}

int CDialogKX5Settings::DoModal()
{
    OnInitDialog();
    return CShellHooks::Current().ExecDialog(*this);
}

void CDialogKX5Settings::UpdateMinimumSize()
{
    // The tab control's own minimum holds the largest page's and the frame around it.
    layout()->activate();
    const QSize needed = layout()->totalMinimumSize();
    // Each side is at least kMinimumExtent. For example, a layout needing 250 by 420 gives a
    // minimum of 300 by 420.
    setMinimumSize(std::max(needed.width(), kMinimumExtent), std::max(needed.height(), kMinimumExtent));
}

void CDialogKX5Settings::keyPressEvent(QKeyEvent* event)
{
    // QDialog would otherwise press a default button on Return or Enter and reject on Escape;
    // accepting the event stops both.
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

void CDialogKX5Settings::RefreshPages()
{
    for (const Page& page : m_pages)
        page.refresh();
}

void CDialogKX5Settings::OnReadSettings()
{
    CDeviceExchangeService service;
    // Pages refresh only after a successful read, so a failure leaves them showing their earlier
    // values.
    if (service.ReadKX5Settings(*m_copy))
        RefreshPages();
}

void CDialogKX5Settings::OnApplySettings()
{
    // Pages are applied in tab order. The first page that refuses becomes the current tab and
    // nothing is written, although pages before it may already have put their values into the
    // copy.
    for (const Page& page : m_pages) {
        if (!page.apply()) {
            m_tabs->setCurrentWidget(page.widget);
            return;
        }
    }
    // The service clears the change flags, resynchronises the period and records the user events; a failure
    // leaves the flags for the next "Apply".
    CDeviceExchangeService service;
    // Sensor types are read back only after a successful write, and if either step fails the
    // connected logger is left untouched.
    if (!service.WriteKX5Settings(*m_copy) || !service.ReadKX5SensorTypes(*m_copy))
        return;
    // The connected logger takes over the copy only once both the write and the re-read have
    // succeeded.
    m_device->CopyFrom(*m_copy);
    RefreshPages();
    CDeviceSynchronizeTool tool;
    tool.SyncLogic(*m_copy);
    CDocumentServices* document = CUserInterface::Application().GetCurrentDocument();
    // The views are reset only when the current document shows this logger's device record.
    if (document != nullptr && m_copy->m_device != nullptr && document->GetCurrentDevice() == m_copy->m_device)
        document->UpdateAllViews(CDocumentServices::kHintCurrentDataReset, m_copy->m_device);
}
