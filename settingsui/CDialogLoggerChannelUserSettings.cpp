// A channel's user dialog: the allowed sensor types, correction and scale limits, all read before any is stored.
#include "settingsui/CDialogLoggerChannelUserSettings.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "devices/CDeviceChannelSettings.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/ChannelDialogs_p.h"
#include "settingsui/TypedFloat_p.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

using namespace channel_dialogs;
using settingsui::ReadFloatField;

namespace {

constexpr std::uint32_t IDS_CHANNEL_TITLE = 40517;
constexpr std::uint32_t IDS_SENSOR_GROUP = 47847;
constexpr std::uint32_t IDS_SENSOR_TYPE = 47848;
constexpr std::uint32_t IDS_CORRECTION_GROUP = 47849;
constexpr std::uint32_t IDS_INCLINE = 47850;
constexpr std::uint32_t IDS_OFFSET = 47851;
constexpr std::uint32_t IDS_SCALE_GROUP = 47852;
constexpr std::uint32_t IDS_SCALE_MAX = 47853;
constexpr std::uint32_t IDS_SCALE_MIN = 47854;
// Same refusal text as the factory channel dialog, formatted with the field name and the trimmed
// typed text.
constexpr std::uint32_t IDS_NOT_STORABLE = 47867;

// Example: 42 and 51 give true; 45 and 53 give false.
bool IsScaledSensor(int code)
{
    return (code >= 40 && code <= 44) || (code >= 50 && code <= 52);
}

}

CDialogLoggerChannelUserSettings::CDialogLoggerChannelUserSettings(CDeviceChannelSettings* channel,
                                                                   int channelNumber, QWidget* parent)
    : QDialog(parent), m_channel(channel)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QString::fromStdWString(FormatResourceString(IDS_CHANNEL_TITLE, channelNumber)));

    m_sensorTypes = new QComboBox(this);
    m_sensorTypes->setObjectName(QString::number(kSensorTypeList));
    m_sensorTypes->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Connected before the list is filled, so each selection change, whether made while filling or
    // by the user, re-runs the scale enabling.
    connect(m_sensorTypes, &QComboBox::currentIndexChanged, this,
            &CDialogLoggerChannelUserSettings::UpdateScaleControls);

    // The three arrays are indexed by Field, so m_edits and m_labels end up in the enum's order.
    const std::array<std::uint32_t, kFieldCount> labels{IDS_INCLINE, IDS_OFFSET, IDS_SCALE_MAX, IDS_SCALE_MIN};
    const std::array<int, kFieldCount> numbers{kInclineEdit, kOffsetEdit, kScaleMaxEdit, kScaleMinEdit};
    const std::array<float, kFieldCount> values{channel->Incline, channel->Offset, channel->ScaleMax,
                                                channel->ScaleMin};
    for (int field = 0; field < kFieldCount; ++field) {
        m_edits[field] = new QLineEdit(FormatNumber(values[field]), this);
        m_edits[field]->setObjectName(QString::number(numbers[field]));
        m_labels[field] = new QLabel(ShellText(labels[field]), this);
        // The buddy lets a label's mnemonic move focus to its edit. accept later passes this
        // label's text to FieldName for the refusal message.
        m_labels[field]->setBuddy(m_edits[field]);
    }

    auto* sensor = new QGroupBox(ShellText(IDS_SENSOR_GROUP), this);
    auto* sensorForm = new QFormLayout(sensor);
    sensorForm->addRow(ShellText(IDS_SENSOR_TYPE), m_sensorTypes);
    auto* correction = new QGroupBox(ShellText(IDS_CORRECTION_GROUP), this);
    auto* correctionForm = new QFormLayout(correction);
    auto* scale = new QGroupBox(ShellText(IDS_SCALE_GROUP), this);
    auto* scaleForm = new QFormLayout(scale);
    for (int field = 0; field < kFieldCount; ++field)
        (field < kScaleMax ? correctionForm : scaleForm)->addRow(m_labels[field], m_edits[field]);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(sensor);
    layout->addWidget(correction);
    layout->addWidget(scale);
    layout->addWidget(MakeOkCancel(*this));

    FillSensorTypes();
    // Must follow FillSensorTypes, which enables the list whenever it has entries and would
    // otherwise undo this lock.
    if (!channel->SensorTypeChangeable)
        m_sensorTypes->setEnabled(false);
    // findData matches the item data set in FillSensorTypes. A type not in the allowed list gives
    // index -1, and accept then leaves SensorType as it was.
    m_sensorTypes->setCurrentIndex(m_sensorTypes->findData(static_cast<int>(channel->SensorType)));
    const bool correctable = channel->CorrectionAllowed && !channel->Internal;
    m_edits[kIncline]->setEnabled(correctable);
    m_edits[kOffset]->setEnabled(correctable);
    // Called explicitly so the limits match the final selection even when setting the index
    // emitted no change.
    UpdateScaleControls();
}

void CDialogLoggerChannelUserSettings::FillSensorTypes()
{
    m_sensorTypes->clear();
    // Each item carries its numeric code as data, which findData, UpdateScaleControls and accept
    // read back.
    for (const int code : m_channel->AllowedSensorTypes)
        m_sensorTypes->addItem(SensorTypeText(code), code);
    // An empty allowed list leaves the list empty, disabled and with index -1.
    m_sensorTypes->setEnabled(!m_channel->AllowedSensorTypes.empty());
}

void CDialogLoggerChannelUserSettings::UpdateScaleControls()
{
    // With no selection (index -1), both limits are disabled.
    const bool scaled = m_sensorTypes->currentIndex() >= 0 && IsScaledSensor(m_sensorTypes->currentData().toInt());
    m_edits[kScaleMax]->setEnabled(scaled);
    m_edits[kScaleMin]->setEnabled(scaled);
}

void CDialogLoggerChannelUserSettings::accept()
{
    // Every field is read before any is stored, so a refused one leaves the channel as it was.
    std::array<float, kFieldCount> values{m_channel->Incline, m_channel->Offset, m_channel->ScaleMax,
                                          m_channel->ScaleMin};
    for (int field = 0; field < kFieldCount; ++field) {
        // A disabled edit whose text parses is stored like any other, so its shown value replaces
        // the channel's.
        const std::optional<float> value = ReadFloatField(m_edits[field]->text());
        // A disabled edit can only show what the channel holds: that value stays, whatever it is.
        if (!value && !m_edits[field]->isEnabled())
            continue;
        if (!value) {
            ShellMessage(this,
                         QString::fromStdWString(FormatResourceString(
                             IDS_NOT_STORABLE, FieldName(m_labels[field]->text()).toStdWString(),
                             m_edits[field]->text().trimmed().toStdWString())),
                         QMessageBox::Warning);
            m_edits[field]->setFocus();
            m_edits[field]->selectAll();
            return;
        }
        values[field] = *value;
    }
    // Without a selection, for example when the allowed list is empty, the sensor type stays
    // unchanged. The cast keeps only the low byte of the code.
    if (m_sensorTypes->currentIndex() >= 0)
        m_channel->SensorType = static_cast<std::uint8_t>(m_sensorTypes->currentData().toInt());
    m_channel->Incline = values[kIncline];
    m_channel->Offset = values[kOffset];
    m_channel->ScaleMax = values[kScaleMax];
    m_channel->ScaleMin = values[kScaleMin];
    QDialog::accept();
}
