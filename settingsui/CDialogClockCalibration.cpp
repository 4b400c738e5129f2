// The clock-calibration dialog: the measured frequency typed, checked and written to the logger on Calibrate.
#include "settingsui/CDialogClockCalibration.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/ChannelDialogs_p.h"
#include "settingsui/TypedFloat_p.h"
#include "toolkit/TkWindowTitle.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

constexpr std::uint32_t IDS_TITLE = 40680;
constexpr std::uint32_t IDS_ENTER_FREQUENCY = 40681;
constexpr std::uint32_t IDS_FREQUENCY_GROUP = 48105;
constexpr std::uint32_t IDS_CALIBRATE = 48106;

}

CDialogClockCalibration::CDialogClockCalibration(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device)
{
    setObjectName(QString::number(kDialogId));
    // The serial number is formatted into the title resource.
    setWindowTitle(QString::fromStdWString(FormatResourceString(IDS_TITLE, device->GetSerialNumber())));

    auto* group = new QGroupBox(ShellText(IDS_FREQUENCY_GROUP), this);
    m_frequency = new QLineEdit(group);
    m_frequency->setObjectName(QString::number(kFrequency));
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(m_frequency);

    QDialogButtonBox* buttons = channel_dialogs::MakeOkCancel(*this);
    // The button whose object name is "1" gets the text Calibrate; the header calls it the
    // dialog's OK button.
    buttons->findChild<QPushButton*>(QStringLiteral("1"))->setText(ShellText(IDS_CALIBRATE));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
    KeepWindowTitleWhole(*layout);
    m_frequency->setFocus();
}

void CDialogClockCalibration::accept()
{
    // An empty result covers an empty text, 0 and text a float cannot hold.
    const std::optional<float> frequency = settingsui::NonZeroFloat(m_frequency->text());
    if (!frequency) {
        ShellMessage(this, ShellText(IDS_ENTER_FREQUENCY), QMessageBox::Information);
        // Focus returns to the edit so the operator can correct the value.
        m_frequency->setFocus();
        return;
    }
    // Only a successful write closes the dialog; on failure it stays open with the typed
    // frequency.
    if (CDeviceExchangeService().CalibrateClock(*m_device, *frequency))
        QDialog::accept();
}
