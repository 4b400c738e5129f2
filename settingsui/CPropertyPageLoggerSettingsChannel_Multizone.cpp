// The multi-level alarm panel: zones shown as switched or coupled, their limits and delays, the limits kept in order.
#include "settingsui/CPropertyPageLoggerSettingsChannel_Multizone.h"

#include "app/shell/ShellLocale.h"
#include "devices/CDeviceChannelSettings.h"
#include "settingsui/ChannelPanels_p.h"
#include "settingsui/TypedFloat_p.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <optional>

using settingsui::Format;
using settingsui::Text;

namespace {

constexpr std::uint32_t IDS_ZONE_NAME = 47986;
constexpr std::uint32_t IDS_LIMIT_NAME = 47989;
// Row (0 to 5) of each zone.
constexpr std::array<int, CPropertyPageLoggerSettingsChannel_Multizone::kZones> kZoneRows = {0, 1, 2, 4, 5};
// The refusal of each limit tested against the limits above it; limit 1 is never tested.
constexpr std::array<std::uint32_t, CPropertyPageLoggerSettingsChannel_Multizone::kZones> kOrderTexts = {
    0, 40232, 40233, 40234, 40235};
// RowY(r) is 42 + 26 * r. That puts row 0 at 42, the no-alarm row 3 at 120, row 5 at 172, and row
// 6, below the zones, at 198 for the coupled box.
constexpr int kTop = 22;
constexpr int kRowHeight = 26;

template <typename T>
T* Place(T* widget, int number, int x, int y, int width, int height)
{
    if (number != 0)
        widget->setObjectName(QString::number(number));
    widget->setGeometry(x, y, width, height);
    return widget;
}

int RowY(int row)
{
    return kTop + 20 + row * kRowHeight;
}

// The row label a zone is named by in messages.
QString ZoneName(int zone)
{
    // Zones are named by their row number counted from 1, so zone index 3 sits on row 4 and is
    // named 5, and zone index 4 is named 6.
    return Format(IDS_ZONE_NAME, static_cast<std::uint32_t>(kZoneRows[static_cast<std::size_t>(zone)] + 1));
}

}  // namespace

CPropertyPageLoggerSettingsChannel_Multizone::CPropertyPageLoggerSettingsChannel_Multizone(
    CDeviceChannelSettings* channel, const QString& unitSymbol, const QString& pageName, QWidget* parent)
    : QWidget(parent), m_channel(channel), m_pageName(pageName)
{
    setObjectName(QString::number(kPanelId));
    resize(470, 228);
    // The group caption gets ", " and the unit symbol only when there is a symbol.
    Place(new QGroupBox(Text(47969) + (unitSymbol.isEmpty() ? QString() : QStringLiteral(", ") + unitSymbol), this),
          kGroup, 0, 0, 470, 228);
    Place(new QLabel(Text(47975), this), 0, 8, kTop, 48, 18);
    Place(new QLabel(Text(47976), this), 0, 58, kTop, 60, 18);
    Place(new QLabel(Text(47977), this), 0, 122, kTop, 126, 18);
    Place(new QLabel(Text(47978), this), 0, 252, kTop, 176, 18);
    Place(new QLabel(Text(47979), this), 0, 396, kTop, 72, 18);

    for (int row = 0; row < kRows; ++row) {
        auto* label = Place(new QLineEdit(QString::number(row + 1) + QLatin1Char(':'), this), kRowLabelFirst + row, 8,
                            RowY(row), 24, 22);
        label->setReadOnly(true);
        label->setFrame(false);
        label->setFocusPolicy(Qt::NoFocus);
        label->setStyleSheet(QStringLiteral("background: transparent"));
    }
    // Only zones 1, 2 and 6 (indices 0, 1 and 4) have a box of their own. Zones 3 and 5 (indices 2
    // and 3) are shown or hidden by the coupled box.
    m_zone1 = Place(new QCheckBox(this), kZone1Check, 34, RowY(0) + 2, 18, 18);
    m_zone2 = Place(new QCheckBox(this), kZone2Check, 34, RowY(1) + 2, 18, 18);
    m_zone6 = Place(new QCheckBox(this), kZone6Check, 34, RowY(5) + 2, 18, 18);
    // Row 3 carries no zone, only a text, between the upper and the lower zones.
    Place(new QLabel(Text(47980), this), kNoAlarmText, 122, RowY(3), 200, 22);
    m_coupled = Place(new QCheckBox(Text(47981), this), kCoupledCheck, 10, RowY(6) + 2, 300, 20);

    // A limit stands between its row and the next one below.
    for (int limit = 0; limit < kZones; ++limit) {
        // Limits 0 to 2 sit half a row below their row, and limits 3 and 4 half a row above
        // theirs. Limit 2 at 107 and limit 3 at 133 thus bracket the no-alarm row at 120.
        const int row = limit < 3 ? limit : limit + 1;
        const int y = limit < 3 ? RowY(row) + kRowHeight / 2 : RowY(row) - kRowHeight / 2;
        m_limits[static_cast<std::size_t>(limit)] = Place(new QLineEdit(this), kLimitEditFirst + limit, 58, y, 60, 22);
    }
    for (int zone = 0; zone < kZones; ++zone) {
        const int y = RowY(kZoneRows[static_cast<std::size_t>(zone)]);
        Zone& z = m_zones[static_cast<std::size_t>(zone)];
        // Each zone's delay, unit, type and violation count share the y of its row, and the unit
        // and type lists get the same entries as in the min/max panel.
        z.delay = Place(channel_panels::DigitsEdit(this), kDelayEditFirst + zone, 122, y, 40, 22);
        z.unit = Place(new QComboBox(this), kDelayUnitFirst + zone, 166, y, 82, 22);
        z.type = Place(new QComboBox(this), kDelayTypeFirst + zone, 252, y, 176, 22);
        z.violations = Place(channel_panels::DigitsEdit(this), kViolationEdits[static_cast<std::size_t>(zone)], 432,
                             y, 34, 22);
        channel_panels::FillDelayUnits(z.unit);
        for (std::uint32_t type = 0; type <= 1; ++type)
            z.type->addItem(QString::fromStdWString(CDeviceChannelSettings::GetViolationCountTypeName(type)), type);
    }

    m_layout.Attach(this);
    m_layout.TieChild(kGroup, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);

    // clicked fires only on user interaction, so Refresh calls the handlers itself after setting
    // the boxes.
    connect(m_zone1, &QCheckBox::clicked, this, &CPropertyPageLoggerSettingsChannel_Multizone::OnZone1Check);
    connect(m_zone2, &QCheckBox::clicked, this, &CPropertyPageLoggerSettingsChannel_Multizone::OnZone2Check);
    connect(m_zone6, &QCheckBox::clicked, this, &CPropertyPageLoggerSettingsChannel_Multizone::OnZone6Check);
    connect(m_coupled, &QCheckBox::clicked, this, &CPropertyPageLoggerSettingsChannel_Multizone::OnCoupledCheck);
    Refresh();
}

void CPropertyPageLoggerSettingsChannel_Multizone::ShowZone(int zone, bool shown)
{
    const Zone& z = m_zones[static_cast<std::size_t>(zone)];
    // A zone's limit edit has the zone's own index, so hiding a zone hides that limit together
    // with its four row controls.
    for (QWidget* widget : {static_cast<QWidget*>(m_limits[static_cast<std::size_t>(zone)]),
                            static_cast<QWidget*>(z.delay), static_cast<QWidget*>(z.unit),
                            static_cast<QWidget*>(z.type), static_cast<QWidget*>(z.violations)})
        widget->setHidden(!shown);
}

void CPropertyPageLoggerSettingsChannel_Multizone::AfterOuterCheck()
{
    // Once all three outer boxes are clear, coupling is dropped too, which shows zones 3 and 5
    // again through OnCoupledCheck.
    if (!m_zone1->isChecked() && !m_zone2->isChecked() && !m_zone6->isChecked()) {
        m_coupled->setChecked(false);
        OnCoupledCheck();
    }
}

void CPropertyPageLoggerSettingsChannel_Multizone::OnZone1Check()
{
    ShowZone(0, m_zone1->isChecked());
    AfterOuterCheck();
}

void CPropertyPageLoggerSettingsChannel_Multizone::OnZone2Check()
{
    ShowZone(1, m_zone2->isChecked());
    AfterOuterCheck();
}

void CPropertyPageLoggerSettingsChannel_Multizone::OnZone6Check()
{
    ShowZone(4, m_zone6->isChecked());
    AfterOuterCheck();
}

void CPropertyPageLoggerSettingsChannel_Multizone::OnCoupledCheck()
{
    const bool coupled = m_coupled->isChecked();
    ShowZone(2, !coupled);
    ShowZone(3, !coupled);
    // Coupling with no outer zone on switches on zones 2 and 6. Both boxes are set before their
    // handlers run, so AfterOuterCheck inside them finds a box checked and does not undo the
    // coupling.
    if (coupled && !m_zone1->isChecked() && !m_zone2->isChecked() && !m_zone6->isChecked()) {
        m_zone2->setChecked(true);
        m_zone6->setChecked(true);
        OnZone2Check();
        OnZone6Check();
    }
}

void CPropertyPageLoggerSettingsChannel_Multizone::Refresh()
{
    m_zone1->setChecked(m_channel->ZoneEnabled[0]);
    m_zone2->setChecked(m_channel->ZoneEnabled[1]);
    m_zone6->setChecked(m_channel->ZoneEnabled[2]);
    m_coupled->setChecked(m_channel->Zones3And5Coupled);
    // The handlers run only after all four boxes are set. Example: a stored coupling with all
    // three outer zones off is cleared by AfterOuterCheck in OnZone1Check, so the panel shows it
    // uncoupled with zones 3 and 5 visible.
    OnZone1Check();
    OnZone2Check();
    OnZone6Check();
    OnCoupledCheck();
    for (std::size_t limit = 0; limit < m_limits.size(); ++limit)
        m_limits[limit]->setText(FormatNumber(m_channel->Levels[limit]));
    for (std::size_t zone = 0; zone < m_zones.size(); ++zone) {
        const Zone& z = m_zones[zone];
        const CDeviceChannelSettings::AlarmZone& stored = m_channel->Zones[zone];
        channel_panels::ShowDelay(stored.Delay, z.delay, z.unit);
        z.type->setCurrentIndex(z.type->findData(stored.DelayType));
        z.violations->setText(QString::number(stored.Violations));
    }
}

bool CPropertyPageLoggerSettingsChannel_Multizone::RefuseOrder(std::uint32_t textId, int limit)
{
    ShellMessage(this, Text(textId), QMessageBox::Critical);
    m_limits[static_cast<std::size_t>(limit)]->setFocus();
    return false;
}

bool CPropertyPageLoggerSettingsChannel_Multizone::Save(bool checkOrder)
{
    // The boxes are written to the copy first, and each limit as soon as it passes its check, so a
    // refusal further on leaves these earlier values in the copy. The zone settings below are
    // committed only together.
    m_channel->ZoneEnabled = {m_zone1->isChecked(), m_zone2->isChecked(), m_zone6->isChecked()};
    m_channel->Zones3And5Coupled = m_coupled->isChecked();
    const bool coupled = m_channel->Zones3And5Coupled;

    // Each limit a zone in use owns must lie below the lowest limit in use above it.
    float bound = kTopBound;
    for (int limit = 0; limit < kZones; ++limit) {
        QLineEdit* edit = m_limits[static_cast<std::size_t>(limit)];
        const std::optional<float> value = settingsui::ReadFloatField(edit->text());
        if (!value) {
            return channel_panels::RefuseNumber(
                this, m_pageName, Format(IDS_LIMIT_NAME, static_cast<std::uint32_t>(limit + 1)), edit);
        }
        bool tested = false;
        switch (limit) {
        case 1:
            tested = m_channel->ZoneEnabled[1];
            break;
        case 2:
        case 3:
            // Limits 2 and 3 belong to zones 3 and 5 and count only while those zones are not
            // coupled.
            tested = !coupled;
            break;
        case 4:
            tested = m_channel->ZoneEnabled[2];
            break;
        }
        // With checkOrder false nothing is compared, yet the bound is still tracked and every
        // limit still has to parse.
        if (tested && checkOrder && !(*value < bound))
            return RefuseOrder(kOrderTexts[static_cast<std::size_t>(limit)], limit);
        m_channel->Levels[static_cast<std::size_t>(limit)] = *value;
        const bool inUse = limit == 0 ? m_channel->ZoneEnabled[0] : tested;
        if (inUse)
            bound = *value;
    }

    // Zone settings go into a local copy and replace m_channel->Zones only after every zone has
    // passed, so a refusal keeps them all as they were.
    std::array<CDeviceChannelSettings::AlarmZone, kZones> zones = m_channel->Zones;
    for (std::size_t zone = 0; zone < zones.size(); ++zone) {
        const Zone& z = m_zones[zone];
        const std::optional<std::uint32_t> delay = channel_panels::ReadDelay(z.delay, z.unit);
        if (!delay)
            return channel_panels::RefuseDelay(this, m_pageName, ZoneName(static_cast<int>(zone)), z.delay);
        // QString::toULongLong gives 0 for text it cannot parse, an empty field included, so such
        // a count is stored as 0 rather than refused.
        const std::uint64_t violations = z.violations->text().toULongLong();
        if (violations > kMaxViolations) {
            // The message names the page, the zone's row number counted from 1 and the allowed
            // maximum.
            ShellMessage(this,
                         Format(47985, m_pageName.toStdWString(),
                                static_cast<std::uint32_t>(kZoneRows[zone] + 1), kMaxViolations),
                         QMessageBox::Critical);
            z.violations->setFocus();
            return false;
        }
        zones[zone].Delay = *delay;
        // A zone with no delay type selected keeps its stored type.
        zones[zone].DelayType = channel_panels::SelectedOr(z.type, zones[zone].DelayType);
        zones[zone].Violations = static_cast<std::uint8_t>(violations);
    }
    m_channel->Zones = zones;
    return true;
}
