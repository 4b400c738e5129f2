// A channel page: unit, multiplier and alarm mode, the panel for the mode, the channel dialogs, a gone channel refused.
#include "settingsui/CPropertyPageLoggerSettingsChannel.h"

#include "app/shell/CKelvaroApp.h"
#include "app/shell/CShellHooks.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceProfile.h"
#include "devices/CUserInterface.h"
#include "devices/MeasurementVocabulary.h"
#include "settingsui/CDialogLoggerChannelFactorySettings.h"
#include "settingsui/CDialogLoggerChannelUserSettings.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel_MinMax.h"
#include "settingsui/CPropertyPageLoggerSettingsChannel_Multizone.h"
#include "settingsui/ChannelPanels_p.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <stdexcept>

using settingsui::Format;
using settingsui::Text;

namespace {

constexpr std::uint32_t IDS_UNKNOWN_PARAMETER = 40025;
constexpr std::uint32_t IDS_UNITS = 47960;
constexpr std::uint32_t IDS_MULTIPLIER = 47961;
constexpr std::uint32_t IDS_NO_SELECTION = 47934;
constexpr std::uint32_t IDS_CHANNEL_GONE = 47982;
constexpr std::uint32_t IDS_GONE_NOTICE = 47987;
constexpr std::uint32_t IDS_NOT_IN_USE_NOTICE = 47988;
constexpr std::uint32_t IDS_NO_ALARM = 47965;

// Unit set 0 offers only code 0 and this code. Unit set 1 offers every code from 0 to kLastUnit,
// twelve entries.
constexpr std::uint16_t kPercentUnit = 10;
constexpr std::uint16_t kLastUnit = 11;

template <typename T>
T* Place(T* widget, int number, int x, int y, int width, int height)
{
    // Number 0 leaves the object name unset, for labels the layout manager never ties.
    if (number != 0)
        widget->setObjectName(QString::number(number));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QPushButton* Button(QWidget* page, std::uint32_t textId, int number, int x, int y, int width)
{
    auto* button = Place(new QPushButton(Text(textId), page), number, x, y, width, 24);
    // Turning autoDefault off keeps these buttons from becoming the default button of an enclosing
    // dialog when they take focus.
    button->setAutoDefault(false);
    return button;
}

// Selects the entry whose item data is `code`; an entry of its own is added first when the list lacks it, so
// a stored value the list does not offer is shown and applied back unchanged.
void SelectOrAdd(QComboBox* list, int code, const QString& text)
{
    int index = list->findData(code);
    if (index < 0) {
        // Example: unit set 1 lists codes 0 to 11. A stored unit 13 is appended as a thirteenth
        // entry with its own text and selected, and OnApply reads 13 back from its item data.
        list->addItem(text, code);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

}  // namespace

CPropertyPageLoggerSettingsChannel::CPropertyPageLoggerSettingsChannel(CDetectedDevice* device,
                                                                       CDeviceProfile* profile, std::size_t index,
                                                                       QWidget* parent)
    : CSettingsSheetPage(parent), m_device(device), m_profile(profile), m_index(index)
{
    setObjectName(QString::number(kPageId));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);
    // Only std::invalid_argument marks the channel as gone here. The copy then stays
    // default-constructed, and the caption and symbol fall back to the unknown-parameter text and
    // an empty string.
    try {
        m_channel = m_profile->GetChannelSettings(m_index);
    } catch (const std::invalid_argument&) {
        m_state = State::Gone;
    }
    setWindowTitle(GetChannelCaption());
    BuildControls();

    const QString unitSymbol = GetChannelUnitSymbol();
    // Both panels hold a pointer to m_channel, so they edit the copy and never the profile. The
    // unit symbol and page title they get are fixed here and are not renewed by Refresh.
    m_minMax = new CPropertyPageLoggerSettingsChannel_MinMax(&m_channel, unitSymbol, windowTitle(), this);
    m_multizone = new CPropertyPageLoggerSettingsChannel_Multizone(&m_channel, unitSymbol, windowTitle(), this);
    m_minMax->hide();
    m_multizone->hide();
    // Up to here PlacePanels returns early because the panels are null. From now on they take the
    // no-alarm label's rectangle, and resizeEvent keeps them there.
    PlacePanels();

    // Asked silently: without the right the button is simply not there.
    if (!CUserInterface::Application().IsActionAllowed(ActionKey::kFactory, true))
        m_factoryButton->hide();
    Refresh();
}

CPropertyPageLoggerSettingsChannel::~CPropertyPageLoggerSettingsChannel()
{
    // The panels point at the channel copy, which goes before the page's children would.
    delete m_minMax;
    delete m_multizone;
}

void CPropertyPageLoggerSettingsChannel::BuildControls()
{
    QWidget* page = this;
    Place(new QGroupBox(Text(47966), page), kSensorGroup, 4, 2, 482, 86);
    Place(new QGroupBox(Text(47967), page), kAlarmGroup, 4, 92, 482, 284);

    Place(new QLabel(Text(IDS_UNITS), page), 0, 12, 22, 110, 22);
    m_units = Place(new QComboBox(page), kUnitsList, 124, 22, 168, 24);
    Place(new QLabel(Text(IDS_MULTIPLIER), page), 0, 12, 52, 110, 22);
    m_multipliers = Place(new QComboBox(page), kMultiplierList, 124, 52, 168, 24);
    m_factoryButton = Button(page, 47962, kFactoryButton, 296, 22, 182);
    m_sensorButton = Button(page, 47963, kSensorButton, 296, 52, 182);

    Place(new QLabel(Text(47964), page), 0, 12, 112, 110, 22);
    m_alarmModes = Place(new QComboBox(page), kAlarmModeList, 124, 112, 230, 24);
    m_noAlarm = Place(new QLabel(Text(IDS_NO_ALARM), page), kNoAlarmText, 10, 142, 470, 228);
    m_noAlarm->setAlignment(Qt::AlignCenter);
    m_noAlarm->setWordWrap(true);

    m_layout.Attach(this);
    for (int number : {kSensorGroup, kAlarmGroup})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    // Only the alarm group and the no-alarm text get a bottom tie. The panels are not tied at all
    // and copy that text's rectangle in PlacePanels.
    m_layout.TieChild(kAlarmGroup, LM_SIDE_BOTTOM, LM_TIE_SAME);
    m_layout.TieChild(kNoAlarmText, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT | LM_SIDE_BOTTOM, LM_TIE_SAME);
    for (int number : {kFactoryButton, kSensorButton}) {
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_RIGHT, LM_TIE_SAME);
        m_layout.TieChild(number, LM_SIDE_LEFT, LM_TIE_OPPOSITE);
    }

    // Only the alarm-mode list is connected; unit and multiplier selections are read once, in
    // OnApply. activated fires only on a user choice, so the setCurrentIndex calls in Refresh
    // never reach the handler.
    connect(m_alarmModes, &QComboBox::activated, this, &CPropertyPageLoggerSettingsChannel::OnAlarmModeChange);
    connect(m_factoryButton, &QPushButton::clicked, this, &CPropertyPageLoggerSettingsChannel::OnFactorySettings);
    connect(m_sensorButton, &QPushButton::clicked, this, &CPropertyPageLoggerSettingsChannel::OnSensorSettings);
}

QSize CPropertyPageLoggerSettingsChannel::minimumSizeHint() const
{
    return {kMinimumWidth, kMinimumHeight};
}

void CPropertyPageLoggerSettingsChannel::resizeEvent(QResizeEvent* event)
{
    // The base handler runs first so the tied children, the no-alarm text among them, have already
    // moved when the panels copy its rectangle.
    CSettingsSheetPage::resizeEvent(event);
    PlacePanels();
}

void CPropertyPageLoggerSettingsChannel::PlacePanels()
{
    // The layout manager has moved 1113 already; both panels take its place.
    if (m_minMax == nullptr || m_multizone == nullptr)
        return;
    m_minMax->setGeometry(m_noAlarm->geometry());
    m_multizone->setGeometry(m_noAlarm->geometry());
}

QString CPropertyPageLoggerSettingsChannel::GetChannelCaption() const
{
    if (m_device == nullptr || m_device->m_device == nullptr || m_state == State::Gone)
        return Text(IDS_UNKNOWN_PARAMETER);
    // A logic with id 0 is treated as no parameter bound to the channel's variable address and
    // array element.
    const CDeviceLogic logic = m_device->m_device->FindLogicByVariableAddress(m_channel.VariableAddress,
                                                                               m_channel.ArrayIndex);
    return logic.m_id == 0 ? Text(IDS_UNKNOWN_PARAMETER) : QString::fromStdWString(logic.m_showText);
}

QString CPropertyPageLoggerSettingsChannel::GetChannelUnitSymbol() const
{
    if (m_device == nullptr || m_device->m_device == nullptr || m_state == State::Gone)
        return {};
    const CDeviceLogic logic = m_device->m_device->FindLogicByVariableAddress(m_channel.VariableAddress,
                                                                               m_channel.ArrayIndex);
    if (logic.m_id == 0)
        return {};
    return QString::fromStdWString(GetMeasureUnitSymbol(static_cast<std::uint16_t>(logic.m_measUnitId)));
}

void CPropertyPageLoggerSettingsChannel::FillUnits()
{
    m_units->clear();
    // Any unit set other than 0 or 1 leaves the list empty, so SelectOrAdd makes the stored unit
    // its only entry.
    switch (m_profile->Header.UnitSet) {
    case 0:
        for (std::uint16_t code : {std::uint16_t{0}, kPercentUnit})
            m_units->addItem(QString::fromStdWString(GetMeasureUnitText(code)), int{code});
        break;
    case 1:
        for (std::uint16_t code = 0; code <= kLastUnit; ++code)
            m_units->addItem(QString::fromStdWString(GetMeasureUnitText(code)), int{code});
        break;
    default:
        break;
    }
}

void CPropertyPageLoggerSettingsChannel::FillMultipliers()
{
    m_multipliers->clear();
    // Only multiplier 0 is listed; SelectOrAdd in Refresh adds and selects any other stored
    // multiplier.
    m_multipliers->addItem(QString::fromStdWString(GetMultiplierName(0)), 0);
}

void CPropertyPageLoggerSettingsChannel::FillAlarmModes()
{
    m_alarmModes->clear();
    for (std::uint32_t mode = 0; mode <= kModeMultiLevel; ++mode) {
        // Multi-level is the last mode, so breaking here drops only that mode when the channel
        // lacks support. A stored mode 2 on such a channel then finds no entry and the list shows
        // no selection, while ShowAlarmPanel still follows the stored mode.
        if (mode == kModeMultiLevel && !m_channel.MultiLevelSupported)
            break;
        m_alarmModes->addItem(QString::fromStdWString(CDeviceChannelSettings::GetProcessingModeName(mode)), mode);
    }
}

void CPropertyPageLoggerSettingsChannel::Refresh()
{
    State state = State::InUse;
    try {
        m_channel = m_profile->GetChannelSettings(m_index);
        // A channel whose block exists but lies past the header's count is not in use. With
        // ChannelCount 4, index 5 reads fine yet gives NotInUse.
        if (m_index >= m_profile->Header.ChannelCount)
            state = State::NotInUse;
    } catch (const std::invalid_argument&) {
        // The copy stays as it was; nothing of it goes back.
        state = State::Gone;
    }
    m_state = state;

    // The lists are refilled before selecting, because the unit set, the multi-level support and
    // the stored values may all have changed since the last fill.
    FillUnits();
    FillMultipliers();
    FillAlarmModes();
    SelectOrAdd(m_units, m_channel.Unit, QString::fromStdWString(GetMeasureUnitText(m_channel.Unit)));
    SelectOrAdd(m_multipliers, m_channel.Multiplier,
                QString::fromStdWString(GetMultiplierName(m_channel.Multiplier)));
    m_alarmModes->setCurrentIndex(m_alarmModes->findData(m_channel.ProcessingMode));

    // ShowAlarmPanel picks the panel by mode. EnableAlarmControls runs last and may override that
    // by hiding both panels when the sensor is off or the channel is not in use.
    ShowAlarmPanel();
    m_minMax->Refresh();
    m_multizone->Refresh();
    EnableAlarmControls(m_channel.SensorType != 0);
}

void CPropertyPageLoggerSettingsChannel::ShowAlarmPanel()
{
    if (m_minMax == nullptr || m_multizone == nullptr)
        return;
    // Mode 0, or any code other than 1 and 2, shows the no-alarm text instead of a panel.
    const std::uint32_t mode = m_channel.ProcessingMode;
    m_minMax->setVisible(mode == kModeMinMax);
    m_multizone->setVisible(mode == kModeMultiLevel);
    m_noAlarm->setVisible(mode != kModeMinMax && mode != kModeMultiLevel);
}

void CPropertyPageLoggerSettingsChannel::EnableAlarmControls(bool on)
{
    const bool usable = m_state == State::InUse;
    m_sensorButton->setEnabled(usable);
    m_factoryButton->setEnabled(usable);
    m_noAlarm->setText(m_state == State::Gone       ? Text(IDS_GONE_NOTICE)
                       : m_state == State::NotInUse ? Text(IDS_NOT_IN_USE_NOTICE)
                                                    : Text(IDS_NO_ALARM));
    // The lists need both a sensor and an in-use channel, but the buttons need only the latter.
    // This keeps the sensor dialog reachable to set a sensor type.
    on = on && usable;
    for (QComboBox* list : {m_units, m_multipliers, m_alarmModes})
        list->setEnabled(on);
    if (on) {
        ShowAlarmPanel();
        return;
    }
    m_minMax->hide();
    m_multizone->hide();
    m_noAlarm->show();
}

void CPropertyPageLoggerSettingsChannel::OnAlarmModeChange(int index)
{
    if (index < 0)
        return;
    // The mode lands in the copy at once so that ShowAlarmPanel can follow it; the profile sees it
    // only through OnApply.
    m_channel.ProcessingMode = m_alarmModes->itemData(index).toUInt();
    ShowAlarmPanel();
}

void CPropertyPageLoggerSettingsChannel::OnFactorySettings()
{
    // The dialog numbers channels from 1. Its result is not looked at; the dialog receives the
    // copy itself.
    CDialogLoggerChannelFactorySettings dialog(m_device, &m_channel, static_cast<int>(m_index) + 1, this);
    CShellHooks::Current().ExecDialog(dialog);
}

void CPropertyPageLoggerSettingsChannel::OnSensorSettings()
{
    CDialogLoggerChannelUserSettings dialog(&m_channel, static_cast<int>(m_index) + 1, this);
    // Only an accepted dialog re-evaluates the sensor type, which may switch the alarm controls on
    // or off.
    if (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted)
        EnableAlarmControls(m_channel.SensorType != 0);
}

bool CPropertyPageLoggerSettingsChannel::Refuse(const QString& text, QWidget* focus)
{
    ShellMessage(this, text, QMessageBox::Critical);
    if (focus != nullptr)
        focus->setFocus();
    return false;
}

bool CPropertyPageLoggerSettingsChannel::OnApply()
{
    if (m_state == State::Gone)
        return Refuse(Format(IDS_CHANNEL_GONE, windowTitle().toStdWString()), nullptr);
    if (m_state == State::NotInUse)
        return true;
    const std::wstring page = windowTitle().toStdWString();
    if (m_units->currentIndex() < 0) {
        return Refuse(Format(IDS_NO_SELECTION, page, channel_panels::FieldName(IDS_UNITS).toStdWString()),
                      m_units);
    }
    if (m_multipliers->currentIndex() < 0) {
        return Refuse(Format(IDS_NO_SELECTION, page, channel_panels::FieldName(IDS_MULTIPLIER).toStdWString()),
                      m_multipliers);
    }
    // Unit and multiplier enter the copy before the panels save, so a panel refusal leaves them in
    // the copy but not in the profile.
    m_channel.Unit = static_cast<std::uint16_t>(m_units->currentData().toInt());
    m_channel.Multiplier = static_cast<std::int8_t>(m_multipliers->currentData().toInt());
    // The min/max panel saves in every mode. The multi-level panel saves too, but its limit order
    // is checked only when multi-level is the mode.
    if (!m_minMax->Save())
        return false;
    if (!m_multizone->Save(m_channel.ProcessingMode == kModeMultiLevel))
        return false;
    // The index is checked against the channel array itself before writing, and a shorter array is
    // refused as a gone channel.
    if (m_index >= m_profile->Body.Channels.size())
        return Refuse(Format(IDS_CHANNEL_GONE, page), nullptr);
    m_profile->Body.Channels[m_index] = m_channel;
    return true;
}
