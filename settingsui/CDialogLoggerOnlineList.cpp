// The found-logger list: a row per connected logger, the chosen one made current, the factory dialog by right.
#include "settingsui/CDialogLoggerOnlineList.h"

#include "app/shell/CKelvaroApp.h"
#include "app/document/CKelvaroDoc.h"
#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "database/CDBUserDescr.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CUserInterface.h"
#include "settingsui/CDialogLoggerFactorySettings.h"
#include "settingsui/SettingsText_p.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

using settingsui::Text;

namespace {

constexpr std::uint32_t IDS_TITLE = 48040;
constexpr std::uint32_t IDS_SELECT = 48041;
constexpr std::uint32_t IDS_FACTORY_SETTINGS = 48042;
constexpr std::uint32_t IDS_DATABASE_ERROR = 40003;

enum Column { kPort, kSerialNumber, kLabel, kInternalName, kFirmware, kColumnCount };

CKelvaroApp* KelvaroApp()
{
    return dynamic_cast<CKelvaroApp*>(&CUserInterface::Application());
}

}

CDialogLoggerOnlineList::CDialogLoggerOnlineList(QWidget* parent) : QDialog(parent)
{
    // The object name is the dialog's number as text, the same way the list and the factory button
    // are named after their own numbers.
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(IDS_TITLE));
    if (CKelvaroApp* app = KelvaroApp())
        m_document = app->GetCurrentDocument();

    auto* prompt = new QLabel(Text(IDS_SELECT), this);
    m_list = new QTreeWidget(this);
    m_list->setObjectName(QString::number(kLoggerList));
    m_list->setRootIsDecorated(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setTextElideMode(Qt::ElideNone);
    // The five headings follow the order of Column, which is also the order of usualWidths and of
    // the texts FillRow sets.
    m_list->setHeaderLabels({Text(40155), Text(40042), Text(40051), Text(40168), Text(40180)});
    prompt->setBuddy(m_list);

    // With no document the list stays empty, so SelectedLogger returns null, and OK and Factory
    // Settings leave everything unchanged.
    if (m_document != nullptr) {
        for (const auto& logger : m_document->GetConnected()) {
            auto* row = new QTreeWidgetItem(m_list);
            // Each row keeps a plain pointer to a logger the document holds; it stays usable only
            // while the document keeps that logger in its connected list.
            FillRow(*row, *logger);
            if (logger.get() == m_document->GetCurrentConnected())
                m_list->setCurrentItem(row);
        }
    }
    // Every heading and text shown whole, in every language; the columns at least at their usual widths, the port
    // at least as wide as "/dev/ttyUSB10".
    const int usualWidths[] = {m_list->fontMetrics().horizontalAdvance(QStringLiteral("/dev/ttyUSB10")) + 24, 120, 140,
                               100, 120};
    // The list's minimum width is 8 plus the sum of the final column widths. For example, if every
    // column fits its usual width, it is 8 + portWidth + 120 + 140 + 100 + 120.
    int listWidth = 8;
    for (int column = kPort; column < kColumnCount; ++column) {
        m_list->resizeColumnToContents(column);
        // Taking the larger of content width and usual width means a column never clips its text
        // and never falls below its usual size.
        const int width = std::max(m_list->columnWidth(column), usualWidths[column]);
        m_list->setColumnWidth(column, width);
        listWidth += width;
    }
    m_list->setMinimumWidth(listWidth);

    m_factory = new QPushButton(Text(IDS_FACTORY_SETTINGS), this);
    m_factory->setObjectName(QString::number(kFactoryButton));
    // With auto-default off, the button does not take over Enter when it has focus, so Enter stays
    // with the box's default button.
    m_factory->setAutoDefault(false);
    auto* buttons = settingsui::MakeOkCancel(this);
    buttons->addButton(m_factory, QDialogButtonBox::ActionRole);
    // After the button box, which shows the buttons added to it.
    m_factory->setVisible(MayUseFactorySettings());

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(m_list, 1);
    layout->addWidget(buttons);
    connect(m_factory, &QPushButton::clicked, this, &CDialogLoggerOnlineList::OnFactorySettings);
}

void CDialogLoggerOnlineList::FillRow(QTreeWidgetItem& row, CDetectedDevice& logger)
{
    row.setText(kPort, QString::fromStdWString(logger.GetPortName()));
    row.setText(kSerialNumber, QString::fromStdWString(logger.GetSerialNumber()));
    row.setText(kLabel, QString::fromStdWString(logger.GetLabel()));
    row.setText(kInternalName, QString::fromStdWString(logger.GetInternalName()));
    row.setText(kFirmware, QString::fromStdWString(logger.GetFirmwareVersion()));
    // The logger's address rides in the port cell's UserRole data; SelectedLogger reads it back
    // from the same column.
    row.setData(kPort, Qt::UserRole, QVariant::fromValue(static_cast<void*>(&logger)));
}

bool CDialogLoggerOnlineList::MayUseFactorySettings()
{
    CKelvaroApp* app = KelvaroApp();
    // With no application object or no logged-in user, the right cannot be checked, so the button
    // is hidden.
    if (app == nullptr || app->GetCurrentUser() == nullptr)
        return false;
    bool allowed = false;
    // Allowed is trusted only when the look-up succeeded; a failed look-up reports the database
    // error and hides the button.
    if (!app->GetDatabase()->IsActionAllowed(app->GetCurrentUser()->m_id, L"FACTORY", allowed)) {
        app->ReportDatabaseError(true);
        return false;
    }
    return allowed;
}

CDetectedDevice* CDialogLoggerOnlineList::SelectedLogger() const
{
    // Single selection means at most one selected row, so the first one is the choice.
    const QList<QTreeWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return nullptr;
    return static_cast<CDetectedDevice*>(selected.front()->data(kPort, Qt::UserRole).value<void*>());
}

void CDialogLoggerOnlineList::accept()
{
    // With no row selected or no document, the dialog just closes and the current logger stays as
    // it was.
    if (CDetectedDevice* logger = SelectedLogger(); logger != nullptr && m_document != nullptr)
        m_document->SetCurrentConnected(logger);
    QDialog::accept();
}

void CDialogLoggerOnlineList::OnFactorySettings()
{
    CDetectedDevice* logger = SelectedLogger();
    if (logger == nullptr)
        return;
    CDialogLoggerFactorySettings dialog(logger, this);
    CShellHooks::Current().ExecDialog(dialog);
    // The factory dialog may have changed the serial number or label, so the row is filled again
    // from the logger.
    FillRow(*m_list->selectedItems().front(), *logger);
    if (m_document == nullptr)
        return;
    // The old database link is dropped before synchronizing, so Synchronize links the logger by
    // what it now reports.
    if (logger->m_device != nullptr)
        m_document->UnlinkDetectedDevice(logger->m_device);
    CDeviceSynchronizeTool tool;
    if (!tool.Synchronize(logger)) {
        CUserInterface::Application().ReportDatabaseError(true);
        const std::wstring& error = tool.GetErrorText();
        // The tool's own error text is shown when it has one, otherwise the general database error
        // text.
        const QString text = error.empty() ? Text(IDS_DATABASE_ERROR) : QString::fromStdWString(error);
        ShellMessage(this, DatabaseFailureBox(text), QMessageBox::Critical);
    }
}
