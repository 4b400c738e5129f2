// A channel's factory dialog: its description shown, the factory correction edited, sensor types and constants opened.
#include "settingsui/CDialogLoggerChannelFactorySettings.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellLocale.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceChannelSettings.h"
#include "devices/CDeviceLogic.h"
#include "devices/CDeviceProfile.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/CDialogLoggerChannelCalibrationSettings.h"
#include "settingsui/CDialogSelectSensorTypeList.h"
#include "settingsui/ChannelDialogs_p.h"
#include "settingsui/SettingsText_p.h"
#include "settingsui/TypedFloat_p.h"
#include "toolkit/TkWindowTitle.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <tuple>

using settingsui::Format;
using settingsui::Text;

namespace {

// Formatted with the channel number the caller passes.
constexpr std::uint32_t IDS_TITLE = 40515;
constexpr std::uint32_t IDS_INTERNAL = 41320;
constexpr std::uint32_t IDS_EXTERNAL = 41321;
constexpr std::uint32_t IDS_PROCEDURE = 41322;
// The channel user dialog uses the same refusal text. It takes the field name and the trimmed
// typed text.
constexpr std::uint32_t IDS_NOT_STORABLE = 47867;
// Below this body version the image holds no calibration parameters.
constexpr std::uint8_t kFirstBodyVersionWithCalibration = 3;

// Builds a read-only edit whose object name is its number, so the control can be found by that
// number. The text is shown but cannot be typed over.
QLineEdit* ReadOnlyEdit(QWidget* parent, int number, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::number(number));
    edit->setReadOnly(true);
    return edit;
}

// The box is disabled, so it only shows the channel's flag. The user cannot toggle it, and accept
// never reads it.
QCheckBox* DisplayCheck(QWidget* parent, int number, std::uint32_t textId, bool checked)
{
    auto* check = new QCheckBox(Text(textId), parent);
    check->setObjectName(QString::number(number));
    check->setChecked(checked);
    check->setEnabled(false);
    return check;
}

// Auto-default is turned off so that pressing Enter in an edit does not click this button.
QPushButton* Button(QWidget* parent, int number, std::uint32_t textId)
{
    auto* button = new QPushButton(Text(textId), parent);
    button->setObjectName(QString::number(number));
    button->setAutoDefault(false);
    return button;
}

}

CDialogLoggerChannelFactorySettings::CDialogLoggerChannelFactorySettings(CDetectedDevice* device,
                                                                         CDeviceChannelSettings* channel,
                                                                         int channelNumber, QWidget* parent)
    : QDialog(parent), m_channel(channel)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Format(IDS_TITLE, channelNumber));

    QString showText;
    QString variableName;
    // A detected device without a record leaves the description and the variable name empty.
    if (const CDevice* record = device->m_device) {
        const CDeviceLogic logic = record->FindLogicByVariableAddress(channel->VariableAddress, channel->ArrayIndex);
        // A logic with id 0 is taken as no match for the channel's variable address and array
        // index, so both fields stay empty.
        if (logic.m_id != 0) {
            showText = QString::fromStdWString(logic.m_showText);
            variableName = QString::fromStdWString(logic.GetVariable().m_varName);
        }
    }

    auto* form = new QFormLayout;
    form->addRow(Text(48020), ReadOnlyEdit(this, kShowTextEdit, showText));
    form->addRow(Text(48021), ReadOnlyEdit(this, kVariableNameEdit, variableName));
    form->addRow(Text(48022), ReadOnlyEdit(this, kArrayIndexEdit, QString::number(channel->ArrayIndex)));
    form->addRow(Text(48023), ReadOnlyEdit(this, kPhysicalIndexEdit, QString::number(channel->PhysicalChannel)));
    form->addRow(Text(48024),
                 ReadOnlyEdit(this, kChannelTypeEdit, Text(channel->Internal ? IDS_INTERNAL : IDS_EXTERNAL)));

    auto* calibrationRow = new QHBoxLayout;
    calibrationRow->addWidget(DisplayCheck(this, kCalibrationCheck, 48025, channel->CalibrationSupported));
    QLineEdit* procedure =
        ReadOnlyEdit(this, kProcedureEdit, Format(IDS_PROCEDURE, static_cast<int>(channel->CalibrationProcedure)));
    // The procedure number is shown only for a channel that supports calibration. The disabled
    // check box beside it shows that flag.
    procedure->setVisible(channel->CalibrationSupported);
    calibrationRow->addWidget(procedure, 1);
    form->addRow(calibrationRow);

    auto* sensorRow = new QHBoxLayout;
    sensorRow->addWidget(DisplayCheck(this, kSensorChangeableCheck, 48026, channel->SensorTypeChangeable));
    QPushButton* allowedTypes = Button(this, kAllowedTypesButton, 48027);
    sensorRow->addWidget(allowedTypes);
    form->addRow(sensorRow);
    form->addRow(DisplayCheck(this, kMultiLevelCheck, 48028, channel->MultiLevelSupported));

    m_inclineLabel = new QLabel(Text(48029), this);
    // Incline and offset start from the channel's factory values. Together with the
    // user-correction box, they are the only controls accept reads back.
    m_incline = new QLineEdit(FormatNumber(channel->FactoryIncline), this);
    m_incline->setObjectName(QString::number(kInclineEdit));
    form->addRow(m_inclineLabel, m_incline);
    m_offsetLabel = new QLabel(Text(48030), this);
    m_offset = new QLineEdit(FormatNumber(channel->FactoryOffset), this);
    m_offset->setObjectName(QString::number(kOffsetEdit));
    form->addRow(m_offsetLabel, m_offset);
    m_userCorrection = new QCheckBox(Text(48031), this);
    m_userCorrection->setObjectName(QString::number(kUserCorrectionCheck));
    m_userCorrection->setChecked(channel->CorrectionAllowed);
    // For an internal channel the box is locked, yet accept still writes its unchanged state back
    // to CorrectionAllowed.
    m_userCorrection->setEnabled(!channel->Internal);
    form->addRow(m_userCorrection);

    QPushButton* calibration = Button(this, kCalibrationButton, 48032);
    const CDeviceProfile* profile = device->GetProfile();
    // Example: a supported channel whose profile has body version 2 gets a disabled button, and
    // version 3 or later gets an enabled one. A missing profile always disables it, as does an
    // unsupported channel.
    calibration->setEnabled(channel->CalibrationSupported && profile != nullptr
                            && profile->Header.BodyVersion >= kFirstBodyVersionWithCalibration);
    form->addRow(calibration);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(channel_dialogs::MakeOkCancel(*this));
    KeepWindowTitleWhole(*layout);

    connect(allowedTypes, &QPushButton::clicked, this, &CDialogLoggerChannelFactorySettings::OnAllowedSensorTypes);
    connect(calibration, &QPushButton::clicked, this,
            &CDialogLoggerChannelFactorySettings::OnCalibrationParameters);
}

void CDialogLoggerChannelFactorySettings::accept()
{
    // Both fields are parsed before either is stored, so a refused offset also leaves the incline
    // unchanged.
    const std::optional<float> incline = settingsui::ReadFloatField(m_incline->text());
    const std::optional<float> offset = settingsui::ReadFloatField(m_offset->text());
    // Checks the incline first, then the offset. The first one that cannot be read is reported,
    // gets the focus with its text selected, and the dialog stays open.
    for (const auto& [value, label, edit] : {std::tuple{incline, m_inclineLabel, m_incline},
                                             std::tuple{offset, m_offsetLabel, m_offset}}) {
        if (value)
            continue;
        ShellMessage(this,
                     QString::fromStdWString(FormatResourceString(
                         IDS_NOT_STORABLE, channel_dialogs::FieldName(label->text()).toStdWString(),
                         edit->text().trimmed().toStdWString())),
                     QMessageBox::Warning);
        edit->setFocus();
        edit->selectAll();
        return;
    }
    // Both optionals hold values here, because the loop returns on the first empty one.
    m_channel->FactoryIncline = *incline;
    m_channel->FactoryOffset = *offset;
    m_channel->CorrectionAllowed = m_userCorrection->isChecked();
    QDialog::accept();
}

void CDialogLoggerChannelFactorySettings::OnAllowedSensorTypes()
{
    // The sensor-type dialog starts from the channel's current allowed types. Its result is
    // written back only on OK, so Cancel there keeps them.
    CDialogSelectSensorTypeList dialog(m_channel->AllowedSensorTypes, this);
    if (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted)
        m_channel->AllowedSensorTypes = dialog.AllowedSensorTypes();
}

void CDialogLoggerChannelFactorySettings::OnCalibrationParameters()
{
    // The calibration dialog edits the same channel object itself. Its result is not checked
    // because nothing on this dialog shows those values.
    CDialogLoggerChannelCalibrationSettings dialog(m_channel, this);
    CShellHooks::Current().ExecDialog(dialog);
}
