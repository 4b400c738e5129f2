// The factory dialog: a logger's identity, and changes to address, serial number, label, channel count, inputs.
#include "settingsui/CDialogLoggerFactorySettings.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/DatabaseFailureBox.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CDocumentServices.h"
#include "devices/CKX5Info.h"
#include "devices/CUserInterface.h"
#include "settingsui/CDialogInputChannelCount.h"
#include "settingsui/CDialogInputLabel.h"
#include "settingsui/CDialogInputValue.h"
#include "settingsui/CDialogLoggerPhisicalChannelIndexes.h"
#include "settingsui/SettingsText_p.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>

#include <algorithm>
#include <limits>

using settingsui::Format;
using settingsui::Text;

namespace {

constexpr std::uint32_t IDS_TITLE = 48000;
constexpr std::uint32_t IDS_DEVICE_MAP_AVAILABLE = 40183;
constexpr std::uint32_t IDS_DEVICE_MAP_NO = 40184;
constexpr std::uint32_t IDS_ENTER_NEW_VALUE = 40591;
constexpr std::uint32_t IDS_ADDRESS_PROMPT = 40592;
constexpr std::uint32_t IDS_SERIAL_NUMBER_PROMPT = 40043;
constexpr std::uint32_t IDS_ADDRESS_OUT_OF_RANGE = 40593;
constexpr std::uint32_t IDS_RESET_SERIAL_NUMBER = 40594;
constexpr std::uint32_t IDS_SERIAL_NUMBER_TOO_LONG = 40595;
constexpr std::uint32_t IDS_DELETE_LABEL = 40203;
constexpr std::uint32_t IDS_LABEL_TOO_LONG = 40204;
constexpr std::uint32_t IDS_RESTORE_DEFAULTS = 40540;
constexpr std::uint32_t IDS_NO_SERIAL_NUMBER = 40590;
constexpr std::uint32_t IDS_DATABASE_ERROR = 40003;

// Asks through the shell hooks with Yes and No buttons, No being the default. Only an explicit Yes
// returns true.
bool AskYesNo(QWidget* parent, const QString& text, QMessageBox::Icon icon)
{
    return CShellHooks::Current().ShowMessageBox(parent, text, icon, QMessageBox::Yes | QMessageBox::No,
                                                 QMessageBox::No)
           == QMessageBox::Yes;
}

// Appends a label, a read-only edit and, when buttonNumber is not 0, a narrow button to the right.
// The button is handed out through the optional pointer so the caller can connect it. Each value
// edit is read-only, so changes go only through the buttons.
QLineEdit* AddRow(QGridLayout& grid, QWidget* dialog, std::uint32_t labelId, int editNumber, int buttonNumber,
                  QPushButton** button = nullptr)
{
    // Taking the grid's current row count places each call below the rows added before it.
    const int row = grid.rowCount();
    auto* label = new QLabel(Text(labelId), dialog);
    auto* edit = new QLineEdit(dialog);
    edit->setObjectName(QString::number(editNumber));
    edit->setReadOnly(true);
    label->setBuddy(edit);
    grid.addWidget(label, row, 0);
    grid.addWidget(edit, row, 1);
    if (buttonNumber != 0) {
        auto* dots = new QPushButton(Text(48013), dialog);
        dots->setObjectName(QString::number(buttonNumber));
        dots->setAutoDefault(false);
        dots->setMaximumWidth(32);
        grid.addWidget(dots, row, 2);
        if (button != nullptr)
            *button = dots;
    }
    return edit;
}

}

CDialogLoggerFactorySettings::CDialogLoggerFactorySettings(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(IDS_TITLE));

    auto* grid = new QGridLayout;
    // The first five rows have no button: name, firmware, protocol, device map and port are only
    // shown.
    AddRow(*grid, this, 48001, kInternalNameEdit, 0)->setText(QString::fromStdWString(device->GetInternalName()));
    AddRow(*grid, this, 48002, kFirmwareEdit, 0)->setText(QString::fromStdWString(device->GetFirmwareVersion()));
    AddRow(*grid, this, 48003, kProtocolEdit, 0)->setText(QString::number(device->m_protocolVersion));
    AddRow(*grid, this, 48004, kDeviceMapEdit, 0)
        ->setText(Text(device->m_hasMemoryCard != 0 ? IDS_DEVICE_MAP_AVAILABLE : IDS_DEVICE_MAP_NO));
    AddRow(*grid, this, 48005, kPortEdit, 0)->setText(QString::fromStdWString(device->GetPortName()));
    QPushButton* addressButton = nullptr;
    QPushButton* serialButton = nullptr;
    QPushButton* labelButton = nullptr;
    QPushButton* countButton = nullptr;
    QPushButton* indexesButton = nullptr;
    // The address, serial number and label edits are kept so the change handlers can show the
    // values read back after a write.
    m_addressEdit = AddRow(*grid, this, 48006, kAddressEdit, kAddressButton, &addressButton);
    m_addressEdit->setText(QString::number(device->m_busAddress));
    m_serialNumberEdit = AddRow(*grid, this, 48007, kSerialNumberEdit, kSerialNumberButton, &serialButton);
    m_serialNumberEdit->setText(QString::fromStdWString(device->GetSerialNumber()));
    m_labelEdit = AddRow(*grid, this, 48008, kLabelEdit, kLabelButton, &labelButton);
    m_labelEdit->setText(QString::fromStdWString(device->GetLabel()));
    // Channel count and physical indexes are filled afterwards by ShowChannelCount and
    // ShowPhysicalChannelIndexes.
    m_channelCountEdit = AddRow(*grid, this, 48009, kChannelCountEdit, kChannelCountButton, &countButton);
    m_physicalIndexesEdit =
        AddRow(*grid, this, 48010, kPhysicalIndexesEdit, kPhysicalIndexesButton, &indexesButton);
    grid->setColumnStretch(1, 1);

    auto* restore = new QPushButton(Text(48011), this);
    restore->setObjectName(QString::number(kRestoreDefaultsButton));
    restore->setAutoDefault(false);
    auto* close = new QPushButton(Text(48012), this);
    close->setObjectName(QStringLiteral("2"));
    close->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore);
    buttons->addStretch(1);
    buttons->addWidget(close);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    setMinimumWidth(420);

    connect(addressButton, &QPushButton::clicked, this, &CDialogLoggerFactorySettings::OnChangeAddress);
    connect(serialButton, &QPushButton::clicked, this, &CDialogLoggerFactorySettings::OnChangeSerialNumber);
    connect(labelButton, &QPushButton::clicked, this, &CDialogLoggerFactorySettings::OnChangeLabel);
    connect(countButton, &QPushButton::clicked, this, &CDialogLoggerFactorySettings::OnChangeChannelCount);
    connect(restore, &QPushButton::clicked, this, &CDialogLoggerFactorySettings::OnRestoreDefaults);
    connect(indexesButton, &QPushButton::clicked, this, &CDialogLoggerFactorySettings::OnPhysicalChannelIndexes);
    // Close only rejects. Each change was already written by its own button, and reject writes
    // nothing back.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    ShowChannelCount();
    // A KX5 logger takes its channel count from its KX5 info, so restoring defaults and the index
    // dialog are disabled and the index edit stays empty.
    if (device->IsKX5()) {
        restore->setEnabled(false);
        indexesButton->setEnabled(false);
    } else {
        ShowPhysicalChannelIndexes();
    }
}

// Reads an optional sign and the leading digits, ignoring anything after them. The value is capped
// one past the 32-bit maximum, then clamped. Example: "-3000000000" caps at 2147483649, becomes
// -2147483649 and clamps to -2147483648. "12ab" gives 12, and an empty text gives 0.
std::int32_t CDialogLoggerFactorySettings::ReadAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < trimmed.size() && (trimmed[i] == u'+' || trimmed[i] == u'-'))
        negative = trimmed[i++] == u'-';
    // One past the 32-bit range is enough to know the value is beyond it.
    constexpr std::int64_t kBeyond = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 2;
    std::int64_t value = 0;
    for (; i < trimmed.size() && trimmed[i] >= u'0' && trimmed[i] <= u'9'; ++i)
        value = std::min(kBeyond, value * 10 + (trimmed[i].unicode() - u'0'));
    if (negative)
        value = -value;
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
}

// For a non-KX5 logger the profile is dereferenced, so it must be present.
std::uint8_t CDialogLoggerFactorySettings::CurrentChannelCount()
{
    if (m_device->IsKX5())
        return m_device->GetKX5Info()->ChannelCount;
    return m_device->GetProfile()->Header.ChannelCount;
}

void CDialogLoggerFactorySettings::ShowChannelCount()
{
    m_channelCountEdit->setText(QString::number(CurrentChannelCount()));
}

void CDialogLoggerFactorySettings::ShowPhysicalChannelIndexes()
{
    const CDeviceProfile& profile = *m_device->GetProfile();
    // Taking the smaller count avoids reading past the channel list. Example: a header count of 8
    // with 6 listed channels shows six indexes joined by "; ".
    const std::size_t count = std::min<std::size_t>(profile.Header.ChannelCount, profile.Body.Channels.size());
    QStringList indexes;
    for (std::size_t i = 0; i < count; ++i)
        indexes << QString::number(profile.Body.Channels[i].PhysicalChannel);
    m_physicalIndexesEdit->setText(indexes.join(QStringLiteral("; ")));
}

void CDialogLoggerFactorySettings::OnChangeAddress()
{
    // The address at entry is what counts as unchanged, even after a failed write.
    const std::int32_t current = m_device->m_busAddress;
    CDialogInputValue dialog(Text(IDS_ENTER_NEW_VALUE), this);
    dialog.SetPrompt(Text(IDS_ADDRESS_PROMPT));
    dialog.SetValue(QString::number(current));
    // Each refused or failed attempt reopens the same input dialog. Only Cancel, an unchanged
    // address or a successful write ends the loop.
    while (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted) {
        const std::int32_t address = ReadAddress(dialog.GetValue());
        if (address < kMinAddress || address > kMaxAddress) {
            // The box shows the clamped number that was checked, not the typed text.
            ShellMessage(this, Format(IDS_ADDRESS_OUT_OF_RANGE, address), QMessageBox::Information);
            continue;
        }
        // Entering the current address closes without writing.
        if (address == current)
            return;
        if (!CDeviceExchangeService().ChangeAddress(*m_device, address))
            continue;
        // Shows m_busAddress as the device object holds it after the write, not the typed number.
        m_addressEdit->setText(QString::number(m_device->m_busAddress));
        return;
    }
}

void CDialogLoggerFactorySettings::OnChangeSerialNumber()
{
    const QString current = QString::fromStdWString(m_device->GetSerialNumber());
    CDialogInputValue dialog(Text(IDS_ENTER_NEW_VALUE), this);
    dialog.SetPrompt(Text(IDS_SERIAL_NUMBER_PROMPT));
    dialog.SetValue(current);
    while (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted) {
        const QString serialNumber = dialog.GetValue();
        // An empty serial number needs a confirming Yes; No reopens the input dialog.
        if (serialNumber.isEmpty() && !AskYesNo(this, Text(IDS_RESET_SERIAL_NUMBER), QMessageBox::Warning))
            continue;
        // The length is counted in UTF-16 code units of the QString.
        if (serialNumber.size() > kMaxSerialNumberLength) {
            ShellMessage(this, Format(IDS_SERIAL_NUMBER_TOO_LONG, kMaxSerialNumberLength), QMessageBox::Information);
            continue;
        }
        if (serialNumber == current)
            return;
        if (!CDeviceExchangeService().WriteSerialNumber(*m_device, serialNumber.toStdWString()))
            continue;
        // The edit is refreshed from the device object after the write.
        m_serialNumberEdit->setText(QString::fromStdWString(m_device->GetSerialNumber()));
        return;
    }
}

void CDialogLoggerFactorySettings::OnChangeLabel()
{
    const QString current = QString::fromStdWString(m_device->GetLabel());
    CDialogInputLabel dialog(this);
    dialog.SetLabel(current);
    while (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted) {
        const QString label = dialog.GetLabel();
        // Same flow as the serial number: an empty label is confirmed first, a long one is
        // refused, and an unchanged one writes nothing.
        if (label.isEmpty() && !AskYesNo(this, Text(IDS_DELETE_LABEL), QMessageBox::Question))
            continue;
        if (label.size() > kMaxLabelLength) {
            ShellMessage(this, Format(IDS_LABEL_TOO_LONG, kMaxLabelLength), QMessageBox::Information);
            continue;
        }
        if (label == current)
            return;
        if (!CDeviceExchangeService().WriteLabel(*m_device, label.toStdWString()))
            continue;
        m_labelEdit->setText(QString::fromStdWString(m_device->GetLabel()));
        return;
    }
}

void CDialogLoggerFactorySettings::OnChangeChannelCount()
{
    const bool kx5 = m_device->IsKX5();
    std::uint8_t lastTried = CurrentChannelCount();
    // Fixed to 3 for a KX5. Otherwise the range runs from 1 to the profile's channel block count.
    const std::uint8_t minimum = kx5 ? 3 : 1;
    const std::uint8_t maximum = kx5 ? 3 : m_device->GetProfile()->Header.ChannelBlockCount;
    CDialogInputChannelCount dialog(this);
    dialog.SetCount(lastTried);
    dialog.SetRange(minimum, maximum);
    // The loop ends on Cancel or when the dialog returns the count last tried. lastTried is
    // updated before each write, so confirming a count that just failed ends the loop. Example: 4
    // fails, the dialog reopens showing 4, and OK without a change closes it.
    while (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted && dialog.GetCount() != lastTried) {
        const std::uint8_t count = dialog.GetCount();
        lastTried = count;
        dialog.SetCount(count);
        CDeviceExchangeService service;
        if (kx5) {
            // The KX5 write works on a copy, so m_device's count and ChannelCountChanged stay
            // untouched when the write fails. On success only the count is copied back.
            CDetectedDevice changed(*m_device);
            changed.GetKX5Info()->ChannelCount = count;
            changed.GetKX5Info()->ChannelCountChanged = true;
            if (!service.WriteKX5Settings(changed))
                continue;
            m_device->GetKX5Info()->ChannelCount = count;
            ShowChannelCount();
            return;
        }
        // For other loggers the write works on m_device itself. On failure the input dialog
        // reopens.
        if (!service.WriteChannelCount(*m_device, count))
            continue;
        ShowChannelCount();
        // The index list is refreshed because the channel count that limits it may have changed.
        ShowPhysicalChannelIndexes();
        CDevice* record = m_device->m_device;
        // Without a database record there is nothing to synchronize.
        if (record == nullptr)
            return;
        CDeviceSynchronizeTool tool;
        // A failed logic synchronization is reported to the application and shown with the tool's
        // error text, or with the generic database text when that is empty. Views are then not
        // updated.
        if (!tool.SyncLogic(*m_device)) {
            CUserInterface::Application().ReportDatabaseError(true);
            const std::wstring& error = tool.GetErrorText();
            const QString text = error.empty() ? Text(IDS_DATABASE_ERROR) : QString::fromStdWString(error);
            ShellMessage(this, DatabaseFailureBox(text), QMessageBox::Critical);
            return;
        }
        CDocumentServices* document = CUserInterface::Application().GetCurrentDocument();
        // Views are refreshed only when the current document shows this device's record.
        if (document != nullptr && document->GetCurrentDevice() == record)
            document->UpdateAllViews(CDocumentServices::kHintCurrentDataReset, record);
        return;
    }
}

void CDialogLoggerFactorySettings::OnRestoreDefaults()
{
    if (!AskYesNo(this, Text(IDS_RESTORE_DEFAULTS), QMessageBox::Question))
        return;
    CDeviceExchangeService service;
    // The counts are redisplayed only when both the restore and the re-read succeed. ReadSettings
    // is skipped if the restore fails.
    if (service.RestoreDefaults(*m_device) && service.ReadSettings(*m_device)) {
        ShowChannelCount();
        ShowPhysicalChannelIndexes();
    }
}

void CDialogLoggerFactorySettings::OnPhysicalChannelIndexes()
{
    CDialogLoggerPhisicalChannelIndexes dialog(m_device, this);
    CShellHooks::Current().ExecDialog(dialog);
    // Refreshed whatever the sub-dialog returns, since it works on the same device.
    ShowPhysicalChannelIndexes();
}

void CDialogLoggerFactorySettings::accept()
{
    // With an empty serial number and Yes, the serial-number input opens and this dialog stays
    // open. No closes it with the number still empty.
    if (m_serialNumberEdit->text().isEmpty() && AskYesNo(this, Text(IDS_NO_SERIAL_NUMBER), QMessageBox::Question)) {
        OnChangeSerialNumber();
        return;
    }
    QDialog::accept();
}

void CDialogLoggerFactorySettings::keyPressEvent(QKeyEvent* event)
{
    // Return and Enter, with no modifier or from the keypad, go through accept so the
    // serial-number check runs. Other keys keep QDialog's handling.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            accept();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}
