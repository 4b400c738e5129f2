// The KX5 factory page: sensor types, inclines, offsets and the daily correction, all read before any is kept.
#include "settingsui/CPropertyPageKX5SettingsFactory.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/MeasurementVocabulary.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/CPropertyPageKX5Settings_p.h"
#include "settingsui/TypedFloat_p.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include <limits>
#include <optional>

using kx5page::Place;
using kx5page::Text;

namespace {

constexpr std::uint32_t IDS_SENSOR_NOT_SELECTED_FIRST = 40200;
constexpr std::uint32_t IDS_ROW_CAPTION_FIRST = 47123;
constexpr std::uint32_t IDS_VALUE_NOT_STORABLE = 47145;
constexpr std::uint32_t IDS_INCLINE_NAME = 47150;
constexpr std::uint32_t IDS_OFFSET_NAME = 47151;
constexpr std::uint32_t IDS_DAILY_CORRECTION_RANGE = 47152;

constexpr int kMinWidth = 475;
constexpr int kMinHeight = 380;

QLabel* MakeLabel(QWidget* page, std::uint32_t textId, int x, int y, int width)
{
    auto* label = new QLabel(Text(textId), page);
    label->setGeometry(x, y, width, 20);
    return label;
}

QLineEdit* MakeEdit(QWidget* page, int number, int x, int y, int width, bool readOnly)
{
    auto* edit = new QLineEdit(page);
    edit->setReadOnly(readOnly);
    Place(edit, number, x, y, width, 22);
    return edit;
}

QString GeometryText(std::uint32_t value)
{
    return QString::asprintf("0x%04Xh (%u)", value, value);
}

}

CPropertyPageKX5SettingsFactory::CPropertyPageKX5SettingsFactory(CDetectedDevice* device, QWidget* parent)
    : QWidget(parent), m_device(device)
{
    setObjectName(QString::number(kResourceId));
    resize(kMinWidth, kMinHeight);
    setMinimumSize(kMinWidth, kMinHeight);

    // Group boxes first, so the controls lie above them.
    auto* countGroup = new QGroupBox(Text(47120), this);
    // Group boxes are created before the controls so that, as later siblings, the controls are
    // painted above them.
    Place(countGroup, kChannelCountGroup, 7, 7, 461, 52);
    auto* channelGroup = new QGroupBox(Text(47122), this);
    Place(channelGroup, kChannelGroup, 7, 64, 461, 132);
    auto* correctionGroup = new QGroupBox(Text(47129), this);
    Place(correctionGroup, kDailyCorrectionGroup, 7, 201, 461, 52);
    auto* eventLogGroup = new QGroupBox(Text(47131), this);
    eventLogGroup->setGeometry(7, 258, 228, 82);
    auto* archiveGroup = new QGroupBox(Text(47134), this);
    archiveGroup->setGeometry(240, 258, 228, 82);

    // The channel count is read-only, so OnApply never reads it back from this edit.
    m_channelCount = MakeEdit(this, kChannelCountEdit, 17, 27, 60, true);
    MakeLabel(this, 47121, 87, 29, 370);

    MakeLabel(this, 47126, 122, 82, 180);
    MakeLabel(this, 47127, 336, 82, 60);
    MakeLabel(this, 47128, 400, 82, 61);
    // Rows lie 29 pixels apart from y 104, so channel 0 sits at 104 and channel 1 at 133; each
    // row's object numbers are the first number plus the channel index.
    for (std::size_t channel = 0; channel < CKX5Info::kChannels; ++channel) {
        const int y = 104 + int(channel) * 29;
        const int offset = int(channel);
        // Caption ids run on from the first one by channel index, in the same way the list and
        // edit numbers do.
        QLabel* caption = MakeLabel(this, IDS_ROW_CAPTION_FIRST + std::uint32_t(channel), 17, y + 2, 103);
        m_sensorTypes[channel] = new QComboBox(this);
        Place(m_sensorTypes[channel], kSensorTypeListFirst + offset, 122, y, 208, 24);
        // The caption's mnemonic moves focus to the row's sensor-type list.
        caption->setBuddy(m_sensorTypes[channel]);
        m_inclines[channel] = MakeEdit(this, kInclineEditFirst + offset, 336, y, 60, false);
        m_offsets[channel] = MakeEdit(this, kOffsetEditFirst + offset, 400, y, 61, false);
        // activated fires only for a choice the user makes, not for setCurrentIndex, so Refresh
        // redoes the enabling itself.
        connect(m_sensorTypes[channel], &QComboBox::activated, this, [this, channel] { OnSensorTypeChange(channel); });
    }

    QLabel* correctionLabel = MakeLabel(this, 47130, 17, 223, 110);
    m_dailyCorrection = MakeEdit(this, kDailyCorrectionEdit, 130, 221, 100, false);
    correctionLabel->setBuddy(m_dailyCorrection);

    MakeLabel(this, 47132, 15, 280, 88);
    m_eventLogStart = MakeEdit(this, kEventLogStartEdit, 103, 278, 127, true);
    MakeLabel(this, 47133, 15, 308, 88);
    m_eventLogSize = MakeEdit(this, kEventLogSizeEdit, 103, 306, 127, true);
    MakeLabel(this, 47132, 248, 280, 88);
    m_archiveStart = MakeEdit(this, kArchiveStartEdit, 336, 278, 127, true);
    MakeLabel(this, 47133, 248, 308, 88);
    m_archiveSize = MakeEdit(this, kArchiveSizeEdit, 336, 306, 127, true);

    // Only the three numbered groups are tied, by their top, left and right sides, to the page.
    m_layout.Attach(this);
    for (int group : {kChannelCountGroup, kChannelGroup, kDailyCorrectionGroup})
        m_layout.TieChild(group, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);

    // The lists must hold their entries before the refresh, because Refresh selects each channel's
    // type by looking its code up in the list.
    FillSensorTypes();
    OnSettingsRefresh();
}

void CPropertyPageKX5SettingsFactory::OnSettingsRefresh()
{
    // With no device or no record the page's copy is cleared, so the page shows the cleared
    // values.
    const CKX5Info* record = m_device != nullptr ? m_device->GetKX5Info() : nullptr;
    if (record != nullptr)
        m_info = *record;
    else
        m_info.Clear();
    Refresh();
}

void CPropertyPageKX5SettingsFactory::FillSensorTypes()
{
    for (QComboBox* list : m_sensorTypes) {
        // Clearing first keeps a second fill from doubling the entries; each entry carries its
        // sensor code as item data.
        list->clear();
        for (const KX5SensorDescr& entry : KX5SensorList)
            list->addItem(QString::fromStdWString(std::wstring(entry.name)), int(entry.code));
    }
}

int CPropertyPageKX5SettingsFactory::FindSensorType(const QComboBox& list, int code)
{
    // A code missing from the list gives -1, and setCurrentIndex(-1) leaves the list with no
    // selection, which OnApply then refuses.
    return list.findData(code);
}

void CPropertyPageKX5SettingsFactory::Refresh()
{
    // The count shown is the record's own, while OnApply always writes the channel constant.
    m_channelCount->setText(QString::number(m_info.ChannelCount));
    for (std::size_t channel = 0; channel < CKX5Info::kChannels; ++channel) {
        QComboBox& list = *m_sensorTypes[channel];
        list.setCurrentIndex(FindSensorType(list, m_info.SensorType[channel]));
        // The texts shown are kept so that OnApply can tell an untouched field from an edited one.
        m_shownInclines[channel] = FormatNumber(m_info.Incline[channel]);
        m_inclines[channel]->setText(m_shownInclines[channel]);
        m_shownOffsets[channel] = FormatNumber(m_info.Offset[channel]);
        m_offsets[channel]->setText(m_shownOffsets[channel]);
    }
    m_shownDailyCorrection = QString::number(m_info.DailyCorrection);
    m_dailyCorrection->setText(m_shownDailyCorrection);
    // Runs after every list has been set, because setting the index does not emit activated.
    for (std::size_t channel = 0; channel < CKX5Info::kChannels; ++channel)
        OnSensorTypeChange(channel);
    m_archiveStart->setText(GeometryText(m_info.ArchiveStart));
    m_archiveSize->setText(GeometryText(m_info.ArchiveSize));
    m_eventLogStart->setText(GeometryText(m_info.EventLogStart));
    m_eventLogSize->setText(GeometryText(m_info.EventLogSize));
}

void CPropertyPageKX5SettingsFactory::OnSensorTypeChange(std::size_t channel)
{
    const QComboBox& list = *m_sensorTypes[channel];
    // The fields are disabled only when a type is selected and its code is 0; a list with no
    // selection leaves them enabled.
    const bool enabled = !(list.currentIndex() >= 0 && list.currentData().toInt() == 0);
    m_inclines[channel]->setEnabled(enabled);
    m_offsets[channel]->setEnabled(enabled);
}

bool CPropertyPageKX5SettingsFactory::Refuse(const QString& text, QWidget* field)
{
    // The tab is switched first so that the message and the focused field belong to the page the
    // user sees.
    kx5page::SelectPageTab(this);
    ShellMessage(this, text, QMessageBox::Warning);
    // A disabled field cannot take focus, so focus is moved only to an enabled one.
    if (field != nullptr && field->isEnabled())
        field->setFocus();
    // Always false, so a caller can return this result directly.
    return false;
}

bool CPropertyPageKX5SettingsFactory::ReadChannelFloats(const ChannelEdits& edits,
                                                        const std::array<QString, CKX5Info::kChannels>& shown,
                                                        const std::array<float, CKX5Info::kChannels>& stored,
                                                        std::uint32_t nameId,
                                                        std::array<float, CKX5Info::kChannels>& values)
{
    for (std::size_t channel = 0; channel < CKX5Info::kChannels; ++channel) {
        const QString text = edits[channel]->text();
        // An untouched text takes the stored float bit for bit instead of parsing the rounded text
        // back.
        if (text == shown[channel]) {
            values[channel] = stored[channel];
            continue;
        }
        const std::optional<float> value = settingsui::ReadFloatField(text);
        if (!value) {
            // The message names the quantity, the channel and the text as typed.
            Refuse(QString::fromStdWString(FormatResourceString(IDS_VALUE_NOT_STORABLE, LoadResourceString(nameId),
                                                                kx5page::ChannelName(int(channel)).toStdWString(),
                                                                text.toStdWString())),
                   edits[channel]);
            return false;
        }
        values[channel] = *value;
    }
    return true;
}

bool CPropertyPageKX5SettingsFactory::OnApply()
{
    // Without a record the page logs and fails without showing a message to the user.
    CKX5Info* record = m_device != nullptr ? m_device->GetKX5Info() : nullptr;
    if (record == nullptr) {
        ShellLog(ShellLogLevel::Error, QStringLiteral("KX5 factory page without a KX5 record: nothing applied"));
        return false;
    }
    // Every list is checked before any number is read; the first channel with no selection gets
    // its own message and its list dropped down.
    for (std::size_t channel = 0; channel < CKX5Info::kChannels; ++channel) {
        QComboBox* list = m_sensorTypes[channel];
        if (list->currentIndex() < 0) {
            Refuse(Text(IDS_SENSOR_NOT_SELECTED_FIRST + std::uint32_t(channel)), list);
            list->showPopup();
            return false;
        }
    }

    // Every value is read before anything is stored, so a refused page leaves the record as it was. A value
    // whose text is as the last refresh showed it keeps the page's copy, the value that was shown.
    std::array<float, CKX5Info::kChannels> inclines{};
    std::array<float, CKX5Info::kChannels> offsets{};
    // The || stops early, so the offsets are not read, and no second message appears, once an
    // incline is refused.
    if (!ReadChannelFloats(m_inclines, m_shownInclines, m_info.Incline, IDS_INCLINE_NAME, inclines) ||
        !ReadChannelFloats(m_offsets, m_shownOffsets, m_info.Offset, IDS_OFFSET_NAME, offsets))
        return false;
    // The default is the page's copy, so an untouched field reproduces the stored value.
    std::int16_t dailyCorrection = m_info.DailyCorrection;
    if (const QString text = m_dailyCorrection->text(); text != m_shownDailyCorrection) {
        // Bounds are the int16 range: "-5" passes, while "40000" and "1.5" are refused; per the
        // helper, an empty text reads as 0.
        const std::optional<std::int32_t> value = kx5page::ReadWholeField(
            text, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
        if (!value)
            return Refuse(
                QString::fromStdWString(FormatResourceString(IDS_DAILY_CORRECTION_RANGE, text.toStdWString())),
                m_dailyCorrection);
        dailyCorrection = std::int16_t(*value);
    }

    // The count is always set to the channel constant, but its flag is raised only when the record
    // held another count.
    if (record->ChannelCount != CKX5Info::kChannels) {
        record->ChannelCount = CKX5Info::kChannels;
        record->ChannelCountChanged = true;
    }
    for (std::size_t channel = 0; channel < CKX5Info::kChannels; ++channel) {
        // The selected item's data is the sensor code given to it in FillSensorTypes; every list
        // was checked above to have a selection.
        const auto code = std::uint8_t(m_sensorTypes[channel]->currentData().toInt());
        // One flag covers all channels: it is raised once any channel differs and is never cleared
        // here.
        if (record->SensorType[channel] != code) {
            record->SensorType[channel] = code;
            record->SensorTypeChanged = true;
        }
        // An untouched field carries the page's stored copy, so after a refresh with an unchanged
        // record the comparison is equal and no flag is raised.
        if (record->Incline[channel] != inclines[channel]) {
            record->Incline[channel] = inclines[channel];
            record->InclineChanged = true;
        }
        if (record->Offset[channel] != offsets[channel]) {
            record->Offset[channel] = offsets[channel];
            record->OffsetChanged = true;
        }
    }
    if (record->DailyCorrection != dailyCorrection) {
        record->DailyCorrection = dailyCorrection;
        record->DailyCorrectionChanged = true;
    }
    return true;
}
