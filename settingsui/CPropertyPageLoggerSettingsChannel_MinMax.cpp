// The minimum/maximum alarm panel: two limits and the delay shown and saved, with a hint for the delay type.
#include "settingsui/CPropertyPageLoggerSettingsChannel_MinMax.h"

#include "app/shell/ShellLocale.h"
#include "devices/CDeviceChannelSettings.h"
#include "settingsui/ChannelPanels_p.h"
#include "settingsui/TypedFloat_p.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>

using settingsui::Text;

namespace {

constexpr std::uint32_t IDS_UPPER_LIMIT = 47970;
constexpr std::uint32_t IDS_LOWER_LIMIT = 47971;
constexpr std::uint32_t IDS_ALARM_DELAY = 47972;

template <typename T>
T* Place(T* widget, int number, int x, int y, int width, int height)
{
    if (number != 0)
        widget->setObjectName(QString::number(number));
    widget->setGeometry(x, y, width, height);
    return widget;
}

}  // namespace

// Builds the controls at fixed positions, ties both groups and the hint to the panel's edges,
// fills the lists and loads from the copy. The parent page decides when the panel is shown.
CPropertyPageLoggerSettingsChannel_MinMax::CPropertyPageLoggerSettingsChannel_MinMax(
    CDeviceChannelSettings* channel, const QString& unitSymbol, const QString& pageName, QWidget* parent)
    : QWidget(parent), m_channel(channel), m_pageName(pageName)
{
    setObjectName(QString::number(kPanelId));
    resize(470, 228);
    Place(new QGroupBox(Text(47968), this), kLimitsGroup, 0, 0, 470, 134);
    Place(new QGroupBox(Text(47974), this), kHintGroup, 0, 138, 470, 90);

    Place(new QLabel(Text(IDS_UPPER_LIMIT), this), 0, 10, 20, 110, 22);
    m_upper = Place(new QLineEdit(this), kUpperLimitEdit, 124, 20, 120, 24);
    // The unit symbol is set once, here, beside each limit.
    Place(new QLabel(unitSymbol, this), kUpperUnit, 250, 20, 80, 22);
    Place(new QLabel(Text(IDS_LOWER_LIMIT), this), 0, 10, 48, 110, 22);
    m_lower = Place(new QLineEdit(this), kLowerLimitEdit, 124, 48, 120, 24);
    Place(new QLabel(unitSymbol, this), kLowerUnit, 250, 48, 80, 22);
    Place(new QLabel(Text(IDS_ALARM_DELAY), this), 0, 10, 76, 110, 22);
    m_delay = Place(channel_panels::DigitsEdit(this), kDelayEdit, 124, 76, 80, 24);
    m_delayUnit = Place(new QComboBox(this), kDelayUnitList, 210, 76, 120, 24);
    Place(new QLabel(Text(47973), this), 0, 10, 104, 110, 22);
    m_delayType = Place(new QComboBox(this), kDelayTypeList, 124, 104, 206, 24);
    m_hint = Place(new QLabel(this), kHintText, 10, 156, 450, 66);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_layout.Attach(this);
    m_layout.TieChild(kLimitsGroup, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    m_layout.TieChild(kHintGroup, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT | LM_SIDE_BOTTOM, LM_TIE_SAME);
    m_layout.TieChild(kHintText, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT | LM_SIDE_BOTTOM, LM_TIE_SAME);

    // Delay units come from the shared filler, and delay types 0 and 1 each carry their code as
    // item data.
    channel_panels::FillDelayUnits(m_delayUnit);
    for (std::uint32_t type = 0; type <= 1; ++type)
        m_delayType->addItem(QString::fromStdWString(CDeviceChannelSettings::GetViolationCountTypeName(type)), type);
    // Picking a delay type only updates the hint; the type reaches the copy in Save.
    connect(m_delayType, &QComboBox::activated, this, &CPropertyPageLoggerSettingsChannel_MinMax::UpdateHint);
    Refresh();
}

void CPropertyPageLoggerSettingsChannel_MinMax::Refresh()
{
    m_upper->setText(FormatNumber(m_channel->HighLimit));
    m_lower->setText(FormatNumber(m_channel->LowLimit));
    // The shared helper shows the stored delay in the digits edit and the unit list together.
    channel_panels::ShowDelay(m_channel->AlarmDelay, m_delay, m_delayUnit);
    // A stored type other than 0 or 1 finds no entry and leaves no selection. UpdateHint then
    // falls back to the stored code through SelectedOr.
    m_delayType->setCurrentIndex(m_delayType->findData(m_channel->DelayType));
    UpdateHint();
}

void CPropertyPageLoggerSettingsChannel_MinMax::UpdateHint()
{
    // With no selection, SelectedOr gives the stored type, so the hint reflects what Save would
    // keep. Types 0 and 1 share their first line and differ in the second; any other code gets the
    // fallback text.
    const std::uint32_t type = channel_panels::SelectedOr(m_delayType, m_channel->DelayType);
    if (type == 0)
        m_hint->setText(Text(40240) + QLatin1Char('\n') + Text(40242));
    else if (type == 1)
        m_hint->setText(Text(40240) + QLatin1Char('\n') + Text(40241));
    else
        m_hint->setText(Text(40243));
}

bool CPropertyPageLoggerSettingsChannel_MinMax::Save()
{
    using channel_panels::FieldName;
    // All three fields are parsed before anything is written, so a refusal leaves HighLimit,
    // LowLimit, AlarmDelay and DelayType as they were. The first bad field, in the order upper,
    // lower, delay, is the one named and focused.
    const std::optional<float> upper = settingsui::ReadFloatField(m_upper->text());
    if (!upper)
        return channel_panels::RefuseNumber(this, m_pageName, FieldName(IDS_UPPER_LIMIT), m_upper);
    const std::optional<float> lower = settingsui::ReadFloatField(m_lower->text());
    if (!lower)
        return channel_panels::RefuseNumber(this, m_pageName, FieldName(IDS_LOWER_LIMIT), m_lower);
    // ReadDelay combines the digits with the chosen unit and yields nothing for a delay too long
    // for 32 bits of seconds.
    const std::optional<std::uint32_t> delay = channel_panels::ReadDelay(m_delay, m_delayUnit);
    if (!delay)
        return channel_panels::RefuseDelay(this, m_pageName, FieldName(IDS_ALARM_DELAY), m_delay);
    m_channel->HighLimit = *upper;
    m_channel->LowLimit = *lower;
    m_channel->AlarmDelay = *delay;
    m_channel->DelayType = channel_panels::SelectedOr(m_delayType, m_channel->DelayType);
    return true;
}
