// The battery-replacement dialog: the battery type read from the logger, the new capacity checked and written on OK.
#include "settingsui/CDialogChangeBattery.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceBatteryInfo.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "settingsui/ChannelDialogs_p.h"
#include "settingsui/TypedFloat_p.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t IDS_TITLE = 48100;
constexpr std::uint32_t IDS_SERIAL_NUMBER = 48101;
constexpr std::uint32_t IDS_BATTERY_TYPE = 48102;
constexpr std::uint32_t IDS_CAPACITY = 48103;
constexpr std::uint32_t IDS_CAUTION = 48104;
constexpr std::uint32_t IDS_ENTER_CAPACITY = 40682;

// The number becomes the edit's object name, the same way the constructor stores the dialog's own
// id on the dialog.
QLineEdit* NumberedEdit(QWidget* parent, int number)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(number));
    return edit;
}

}

CDialogChangeBattery::CDialogChangeBattery(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));

    auto* serialNumber = NumberedEdit(this, kSerialNumber);
    serialNumber->setReadOnly(true);
    serialNumber->setText(QString::fromStdWString(device->GetSerialNumber()));
    m_batteryType = NumberedEdit(this, kBatteryType);
    m_batteryType->setReadOnly(true);
    m_capacity = NumberedEdit(this, kCapacity);

    auto* fields = new QFormLayout;
    fields->addRow(ShellText(IDS_SERIAL_NUMBER), serialNumber);
    fields->addRow(ShellText(IDS_BATTERY_TYPE), m_batteryType);
    fields->addRow(ShellText(IDS_CAPACITY), m_capacity);
    auto* caution = new QLabel(ShellText(IDS_CAUTION), this);
    caution->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(caution);
    layout->addWidget(channel_dialogs::MakeOkCancel(*this));
    // Focus starts in the capacity edit, the only field the operator can type in.
    m_capacity->setFocus();
}

void CDialogChangeBattery::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // showEvent runs on every showing, so the guard makes the settings read happen only at the
    // first one.
    if (m_opened)
        return;
    m_opened = true;
    // A zero-delay timer lets the show finish before the logger is read, so the dialog is already
    // on screen when the read starts or when reject() closes it.
    QTimer::singleShot(0, this, &CDialogChangeBattery::ReadSettings);
}

void CDialogChangeBattery::ReadSettings()
{
    // The service has told the operator why a read failed.
    if (!CDeviceExchangeService().ReadSettings(*m_device) || m_device->GetProfile() == nullptr) {
        reject();
        return;
    }
    m_batteryType->setText(QString::fromStdWString(
        CDeviceBatteryInfo::GetBatteryTypeName(m_device->GetProfile()->Header.BatteryType)));
}

void CDialogChangeBattery::accept()
{
    // An empty result means the text was 0 or could not be read as a float; the operator is told
    // and focus returns to the edit.
    const std::optional<float> capacity = settingsui::NonZeroFloat(m_capacity->text());
    if (!capacity) {
        ShellMessage(this, ShellText(IDS_ENTER_CAPACITY), QMessageBox::Information);
        m_capacity->setFocus();
        return;
    }
    // Only a successful replacement closes the dialog; on failure it stays open with the typed
    // capacity.
    if (CDeviceExchangeService().ReplaceBattery(*m_device, *capacity))
        QDialog::accept();
}
