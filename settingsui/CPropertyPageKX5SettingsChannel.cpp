// A KX5 channel page: the controls its sensor type shows, unit and multiplier lists, limits read in the chosen unit.
#include "settingsui/CPropertyPageKX5SettingsChannel.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/MeasurementVocabulary.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/CPropertyPageKX5Settings_p.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <algorithm>
#include <array>
#include <optional>

using kx5page::Place;
using kx5page::Text;

namespace {

// Message texts filled in by FormatResourceString with the channel name and, for a limit, the
// limit's name and the rejected text.
constexpr std::uint32_t IDS_NO_UNIT = 47143;
constexpr std::uint32_t IDS_NO_MULTIPLIER = 47144;
constexpr std::uint32_t IDS_LIMIT_NOT_STORABLE = 47145;
// Names of the four limits in messages, in the order low, high, scale low, scale high.
constexpr std::uint32_t IDS_LIMIT_NAME_FIRST = 47146;

// Unit codes 0 to 11 fill the unit list. A plain unit forces multiplier code 3, the "x 1" entry.
constexpr std::uint16_t kLastUnitCode = 11;
constexpr std::uint16_t kPercentUnit = 10;
constexpr int kPlainMultiplier = 3;
constexpr int kMinWidth = 450;
constexpr int kMinHeight = 315;

bool IsPlainUnit(int unitCode)
{
    // °C, °F and % take no multiplier.
    return unitCode == 0 || unitCode == 1 || unitCode == kPercentUnit;
}

// Labels are 20 high; `number` is the object name Place gives them.
QLabel* MakeLabel(QWidget* page, std::uint32_t textId, int number, int x, int y, int width)
{
    auto* label = new QLabel(Text(textId), page);
    Place(label, number, x, y, width, 20);
    return label;
}

}

// The channel is clamped into 0 to kChannels - 1, so every per-channel array below is indexed in
// range; -1 becomes 0.
CPropertyPageKX5SettingsChannel::CPropertyPageKX5SettingsChannel(CDetectedDevice* device, int channel,
                                                                 QWidget* parent)
    : QWidget(parent), m_device(device), m_channel(std::clamp(channel, 0, int(CKX5Info::kChannels) - 1))
{
    setObjectName(QString::number(kResourceId));
    resize(kMinWidth, kMinHeight);
    setMinimumSize(kMinWidth, kMinHeight);

    // Group boxes first, so the controls lie above them.
    auto* sensorGroup = new QGroupBox(Text(47100), this);
    Place(sensorGroup, kSensorGroup, 7, 7, 436, 52);
    auto* limitsGroup = new QGroupBox(Text(47102), this);
    Place(limitsGroup, kLimitsGroup, 7, 64, 436, 82);
    auto* unitsGroup = new QGroupBox(Text(47105), this);
    Place(unitsGroup, kUnitsGroup, 7, 151, 436, 80);
    auto* scaleGroup = new QGroupBox(Text(47108), this);
    Place(scaleGroup, kScaleGroup, 7, 236, 436, 76);

    MakeLabel(this, 47101, 0, 17, 29, 110);
    m_sensorType = new QLineEdit(this);
    m_sensorType->setReadOnly(true);
    Place(m_sensorType, kSensorTypeEdit, 130, 27, 300, 22);

    // Builds one row at height y: a caption whose buddy is the edit, the edit, and an empty unit
    // label that UpdateUnitLabels fills in. It records the edit under its Limit slot and returns
    // the three widgets so the caller can show or hide them together.
    auto makeLimit = [this](Limit limit, std::uint32_t textId, int labelId, int editId, int unitId, int y) {
        QLabel* label = MakeLabel(this, textId, labelId, 17, y + 2, 260);
        auto* edit = new QLineEdit(this);
        Place(edit, editId, 280, y, 100, 22);
        label->setBuddy(edit);
        QLabel* unit = MakeLabel(this, 0, unitId, 386, y + 2, 50);
        unit->clear();
        m_limitEdits[limit] = edit;
        return std::array<QWidget*, 3>{label, edit, unit};
    };
    // High comes above low on screen, though the Limit order is low first.
    for (QWidget* w : makeLimit(HighLimit, 47103, kHighLimitLabel, kHighLimitEdit, kHighLimitUnit, 84))
        m_limitWidgets.push_back(w);
    for (QWidget* w : makeLimit(LowLimit, 47104, kLowLimitLabel, kLowLimitEdit, kLowLimitUnit, 114))
        m_limitWidgets.push_back(w);
    // The group box joins its controls, so a hidden limits section leaves no empty frame.
    m_limitWidgets.push_back(limitsGroup);

    QLabel* unitsLabel = MakeLabel(this, 47106, kUnitsLabel, 17, 173, 110);
    m_units = new QComboBox(this);
    Place(m_units, kUnitsList, 130, 171, 300, 24);
    unitsLabel->setBuddy(m_units);
    QLabel* multiplierLabel = MakeLabel(this, 47107, kMultiplierLabel, 17, 201, 110);
    m_multipliers = new QComboBox(this);
    Place(m_multipliers, kMultiplierList, 130, 199, 300, 24);
    multiplierLabel->setBuddy(m_multipliers);
    m_unitListWidgets = {unitsLabel, m_units};
    // The units group box follows the multiplier's visibility, not the unit list's, so type 103
    // shows the box with only the multiplier in it.
    m_multiplierWidgets = {unitsGroup, multiplierLabel, m_multipliers};

    for (QWidget* w : makeLimit(ScaleMax, 47109, kScaleMaxLabel, kScaleMaxEdit, kScaleMaxUnit, 256))
        m_scaleWidgets.push_back(w);
    for (QWidget* w : makeLimit(ScaleMin, 47110, kScaleMinLabel, kScaleMinEdit, kScaleMinUnit, 284))
        m_scaleWidgets.push_back(w);
    m_scaleWidgets.push_back(scaleGroup);

    // The group boxes are tied top, left and right to the same sides of the page, so they widen
    // with it.
    m_layout.Attach(this);
    for (int group : {kSensorGroup, kLimitsGroup, kUnitsGroup, kScaleGroup})
        m_layout.TieChild(group, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);

    // activated fires only on user choices, not on setCurrentIndex, so Refresh can set the lists
    // without starting these handlers. A new multiplier only renames the unit labels; the numbers
    // in the edits are then read in the new unit at apply.
    connect(m_units, &QComboBox::activated, this, [this] { OnUnitsChange(); });
    connect(m_multipliers, &QComboBox::activated, this, [this] { UpdateUnitLabels(); });

    // The lists must be filled before the first refresh, which looks up their entries by code.
    FillUnits();
    FillMultipliers();
    OnSettingsRefresh();
}

void CPropertyPageKX5SettingsChannel::OnSettingsRefresh()
{
    // With no device or no record the page shows a cleared record.
    const CKX5Info* record = m_device != nullptr ? m_device->GetKX5Info() : nullptr;
    if (record != nullptr)
        m_info = *record;
    else
        m_info.Clear();
    Refresh();
}

void CPropertyPageKX5SettingsChannel::FillUnits()
{
    m_units->clear();
    for (std::uint16_t code = 0; code <= kLastUnitCode; ++code)
        m_units->addItem(QString::fromStdWString(GetMeasureUnitText(code)), int(code));
}

void CPropertyPageKX5SettingsChannel::FillMultipliers()
{
    m_multipliers->clear();
    // The entry data is the table entry's code. FindMultiplier searches by that code, while
    // SelectedFactor and UpdateUnitLabels use the code as an index into the table.
    for (const UnitMultiplierDescr& entry : UnitMultiplierTable)
        m_multipliers->addItem(QString::fromStdWString(std::wstring(entry.longName)), int(entry.code));
}

int CPropertyPageKX5SettingsChannel::FindMultiplier(int code) const
{
    return m_multipliers->findData(code);
}

void CPropertyPageKX5SettingsChannel::Refresh()
{
    // The upper five bits are the unit code and the lower three the multiplier code: 0x53 gives
    // unit 83 >> 3 = 10 and multiplier 83 & 7 = 3. A code with no list entry gives index -1, which
    // leaves that list without a selection.
    const std::uint8_t unitByte = m_info.UnitByte[m_channel];
    m_units->setCurrentIndex(m_units->findData(int(unitByte >> 3)));
    m_multipliers->setCurrentIndex(FindMultiplier(unitByte & 0x07));
    // Enabled first; for type 52 ShowSensorControls may disable it again through OnUnitsChange.
    m_multipliers->setEnabled(true);
    ShowSensorControls(m_info.SensorType[m_channel]);

    // Shown in the unit of the multiplier selected now, after a unit without multiplier has forced "x 1 ", so
    // the forced choice never rescales a stored limit.
    const double factor = SelectedFactor();
    const std::array<float, LimitCount> stored = {m_info.LowLimit[m_channel], m_info.HighLimit[m_channel],
                                                  m_info.ScaleMin[m_channel], m_info.ScaleMax[m_channel]};
    // m_shownTexts keeps exactly what was written into each edit, so OnApply can tell an untouched
    // limit.
    for (int limit = 0; limit < LimitCount; ++limit) {
        m_shownTexts[limit] = FormatNumber(double(stored[limit]) / factor);
        m_limitEdits[limit]->setText(m_shownTexts[limit]);
    }
    m_shownMultiplier = SelectedMultiplier();
    UpdateUnitLabels();
}

void CPropertyPageKX5SettingsChannel::ShowSensorControls(int sensorType)
{
    // An unknown sensor type shows "---".
    const auto* entry = std::find_if(KX5SensorList.begin(), KX5SensorList.end(),
                                     [sensorType](const KX5SensorDescr& d) { return d.code == sensorType; });
    m_sensorType->setText(entry != KX5SensorList.end() ? QString::fromStdWString(std::wstring(entry->name))
                                                       : QStringLiteral("---"));

    bool limits = false;
    m_unitsShown = false;
    m_multiplierShown = false;
    bool scale = false;
    // Types 13, 60, 61, 101 and 102 show the two limits only; 52 shows everything; 103 shows the
    // limits and the multiplier; every other type shows none of these controls.
    switch (sensorType) {
    case 13:
    case 60:
    case 61:
    case 101:
    case 102:
        limits = true;
        break;
    case 52:
        limits = m_unitsShown = m_multiplierShown = scale = true;
        break;
    case 103:
        limits = m_multiplierShown = true;
        break;
    default:
        break;
    }
    for (QWidget* w : m_limitWidgets)
        w->setVisible(limits);
    for (QWidget* w : m_unitListWidgets)
        w->setVisible(m_unitsShown);
    for (QWidget* w : m_multiplierWidgets)
        w->setVisible(m_multiplierShown);
    for (QWidget* w : m_scaleWidgets)
        w->setVisible(scale);
    // In Limit order: low, high, scale min, scale max.
    m_limitShown = {limits, limits, scale, scale};

    // Only type 52 shows the unit list, so only there does the plain-unit rule force and lock the
    // multiplier.
    if (sensorType == 52)
        OnUnitsChange();
}

void CPropertyPageKX5SettingsChannel::OnUnitsChange()
{
    // With no unit selected the multiplier list keeps its state.
    if (m_units->currentIndex() < 0)
        return;
    if (IsPlainUnit(m_units->currentData().toInt())) {
        m_multipliers->setCurrentIndex(FindMultiplier(kPlainMultiplier));
        m_multipliers->setEnabled(false);
    } else {
        m_multipliers->setEnabled(true);
    }
    UpdateUnitLabels();
}

// Percent shows its symbol alone, any other code up to 11 shows the selected multiplier's prefix
// followed by the symbol, and a higher code shows nothing.
void CPropertyPageKX5SettingsChannel::UpdateUnitLabels()
{
    QString unitText;
    if (m_units->currentIndex() >= 0 && m_multipliers->currentIndex() >= 0) {
        const int unitCode = m_units->currentData().toInt();
        const QString symbol = QString::fromStdWString(GetMeasureUnitSymbol(std::uint16_t(unitCode)));
        if (unitCode == kPercentUnit)
            unitText = symbol;
        else if (unitCode <= kLastUnitCode)
            unitText = QString::fromStdWString(std::wstring(UnitMultiplierTable[SelectedMultiplier()].shortPrefix)) +
                       symbol;
    }
    // Without both selections no unit is named: a label left from before would name the wrong one.
    for (int number : {kHighLimitUnit, kLowLimitUnit, kScaleMinUnit, kScaleMaxUnit})
        findChild<QLabel*>(QString::number(number))->setText(unitText);
}

int CPropertyPageKX5SettingsChannel::SelectedMultiplier() const
{
    // -1 when nothing is selected.
    return m_multipliers->currentIndex() >= 0 ? m_multipliers->currentData().toInt() : -1;
}

// A missing selection or a code outside the table gives 1, so Refresh never divides by a factor
// that does not exist.
double CPropertyPageKX5SettingsChannel::SelectedFactor() const
{
    const int code = SelectedMultiplier();
    if (code < 0 || code >= int(UnitMultiplierTable.size()))
        return 1.0;
    return double(UnitMultiplierTable[code].factor);
}

bool CPropertyPageKX5SettingsChannel::Refuse(const QString& text, QWidget* field)
{
    kx5page::SelectPageTab(this);
    ShellMessage(this, text, QMessageBox::Warning);
    // Focus goes to the field only when it is visible in the page; a hidden field cannot take it.
    if (field != nullptr && field->isVisibleTo(this))
        field->setFocus();
    return false;
}

bool CPropertyPageKX5SettingsChannel::OnApply()
{
    // Without a record nothing can be stored: the page logs, shows no box, and refuses.
    CKX5Info* record = m_device != nullptr ? m_device->GetKX5Info() : nullptr;
    if (record == nullptr) {
        ShellLog(ShellLogLevel::Error, QStringLiteral("KX5 channel page without a KX5 record: nothing applied"));
        return false;
    }
    const QString channel = kx5page::ChannelName(m_channel);
    // A list the sensor type hides keeps its field of the unit byte: the operator could not mend it.
    if (m_unitsShown && m_units->currentIndex() < 0)
        return Refuse(QString::fromStdWString(FormatResourceString(IDS_NO_UNIT, channel.toStdWString())), m_units);
    // Checked like the unit list: only a shown but empty multiplier list refuses.
    if (m_multiplierShown && m_multipliers->currentIndex() < 0)
        return Refuse(QString::fromStdWString(FormatResourceString(IDS_NO_MULTIPLIER, channel.toStdWString())),
                      m_multipliers);

    // Every limit is read before anything is stored, so a refused page leaves the record as it was.
    std::array<std::array<float, CKX5Info::kChannels>*, LimitCount> fields = {
        &record->LowLimit, &record->HighLimit, &record->ScaleMin, &record->ScaleMax};
    // Parallel to `fields`, in Limit order, so each value and its change flag share an index.
    std::array<bool*, LimitCount> flags = {&record->LowLimitChanged, &record->HighLimitChanged,
                                           &record->ScaleMinChanged, &record->ScaleMaxChanged};
    // A limit left empty here is not stored in the loop at the end.
    std::array<std::optional<float>, LimitCount> values;
    // A changed multiplier makes every shown limit be read again, since its text now means another
    // value.
    const bool multiplierKept = SelectedMultiplier() == m_shownMultiplier;
    for (int limit = 0; limit < LimitCount; ++limit) {
        const QString text = m_limitEdits[limit]->text();
        // A limit the sensor type hides, or one whose text and multiplier are as shown, stays as stored.
        if (!m_limitShown[limit] || (multiplierKept && text == m_shownTexts[limit]))
            continue;
        // A text that is not a finite number, or one that cannot be stored as a float after
        // scaling by the selected factor, leaves nothing and the page refuses.
        const std::optional<double> typed = kx5page::ReadFiniteField(text);
        values[limit] = typed ? kx5page::ScaleToFloat(*typed, SelectedFactor()) : std::nullopt;
        if (!values[limit]) {
            // The limit names lie in Limit order after the first: low 47146, high 47147, scale min
            // 47148, scale max 47149.
            const std::wstring name = LoadResourceString(IDS_LIMIT_NAME_FIRST + std::uint32_t(limit));
            return Refuse(QString::fromStdWString(FormatResourceString(IDS_LIMIT_NOT_STORABLE, name,
                                                                       channel.toStdWString(), text.toStdWString())),
                          m_limitEdits[limit]);
        }
    }

    // The channel count is set, and flagged, only when it differs.
    if (record->ChannelCount != CKX5Info::kChannels) {
        record->ChannelCount = CKX5Info::kChannels;
        record->ChannelCountChanged = true;
    }
    std::uint8_t& unitByte = record->UnitByte[m_channel];
    if (m_unitsShown) {
        // The unit code goes into the upper bits and the multiplier bits stay: byte 0x53 with unit
        // 2 becomes (2 << 3) | 3 = 0x13.
        const auto changed = std::uint8_t((m_units->currentData().toInt() << 3) | (unitByte & 0x07));
        if (changed != unitByte) {
            unitByte = changed;
            record->UnitsChanged = true;
        }
    }
    // Runs after the unit step, so both fields of the byte end up set: 0x13 with multiplier 6
    // becomes (0x13 & 0xF8) | 6 = 0x16.
    if (m_multiplierShown && (unitByte & 0x07) != SelectedMultiplier()) {
        unitByte = std::uint8_t((unitByte & 0xF8) | SelectedMultiplier());
        record->UnitsChanged = true;
    }
    for (int limit = 0; limit < LimitCount; ++limit) {
        float& stored = (*fields[limit])[m_channel];
        // Only a read value that differs is stored and flagged; an equal one leaves the flag as it
        // was.
        if (values[limit] && *values[limit] != stored) {
            stored = *values[limit];
            *flags[limit] = true;
        }
    }
    return true;
}
