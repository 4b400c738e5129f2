// The Start page: start mode, delay and time, alarm state and delay, spans in their largest whole unit, all checked.
#include "settingsui/CPropertyPageLoggerSettingsStart.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/DisplayDates.h"
#include "dbclient/values/DayNumber.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceProfile.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTimeEdit>

#include <limits>

using settingsui::Format;
using settingsui::Text;

namespace {

// Seconds in a day; it sets kFirstStartTime to one day after the Unix epoch and is the last entry
// of the unit table below.
constexpr CTime kSecondsPerDay = 86400;
// Seconds per unit for seconds, minutes, hours and days, in rising order. ShowSpan walks this
// table down from its end, and each unit list carries these numbers as item data.
constexpr std::uint32_t kSecondsPerUnit[] = {1, 60, 3600, 86400};
// Caption texts for the units, at the same index as kSecondsPerUnit.
constexpr std::uint32_t kUnitNames[] = {40011, 40012, 40013, 40014};
// Ten digits hold every 32-bit number of seconds.
constexpr int kMaxDigits = 10;

// Sets the geometry in page coordinates. For a nonzero number it also names the widget with that
// number in decimal, and it returns the widget so callers can keep it typed.
template <typename T>
T* Place(T* widget, int number, int x, int y, int width, int height)
{
    // Captions placed with 0 stay unnamed, and none of them is among the numbers SetUpLayout ties.
    if (number != 0)
        widget->setObjectName(QString::number(number));
    widget->setGeometry(x, y, width, height);
    return widget;
}

QLineEdit* DigitsEdit(QWidget* page)
{
    // Takes digits only, at most ten of them. An empty edit is accepted and later reads as 0.
    auto* edit = new QLineEdit(page);
    edit->setMaxLength(kMaxDigits);
    // The validator is parented to the edit, so it goes with it.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    return edit;
}

QDateTime LocalDateTime(CTime time)
{
    // Reads the count as seconds since the Unix epoch, in local time, so the pickers show local
    // days.
    return QDateTime::fromSecsSinceEpoch(time);
}

}  // namespace

// One day after the Unix epoch.
const CTime CPropertyPageLoggerSettingsStart::kFirstStartTime = kSecondsPerDay;
// The day count one past the 16-bit maximum, less the Unix epoch's own day number, gives the days
// from the epoch to the end of the range. Turned into seconds, less one, this is the last second
// of the last day.
const CTime CPropertyPageLoggerSettingsStart::kLastStartTime =
    (CTime{std::numeric_limits<std::uint16_t>::max()} + 1 - FBC::UnixEpochDayNumber) * kSecondsPerDay - 1;

CPropertyPageLoggerSettingsStart::CPropertyPageLoggerSettingsStart(CDetectedDevice* device, CDeviceProfile* profile,
                                                                   QWidget* parent)
    : CSettingsSheetPage(parent), m_device(device), m_profile(profile)
{
    // The page number becomes the object name, like the children's numbers.
    setObjectName(QString::number(kPageId));
    setWindowTitle(Text(40513));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);
    BuildControls();
    SetUpLayout();
    // The lists are filled before Refresh, which selects items by their data; on an empty list
    // findData gives -1 and nothing would be selected.
    FillStartModes();
    FillAlarmStates();
    FillDelayUnits(m_startDelayUnit);
    FillDelayUnits(m_alarmDelayUnit);
    Refresh();
    // activated fires only on the user's choice, so the setCurrentIndex calls in Refresh do not
    // write back into the image.
    connect(m_startMode, &QComboBox::activated, this, &CPropertyPageLoggerSettingsStart::OnStartModeChange);
    connect(m_alarmState, &QComboBox::activated, this, &CPropertyPageLoggerSettingsStart::OnAlarmStateChange);
}

void CPropertyPageLoggerSettingsStart::BuildControls()
{
    QWidget* page = this;
    // The groups are only frames. The controls are children of the page itself, placed inside the
    // frames' rectangles.
    Place(new QGroupBox(Text(47910), page), kStartGroup, 4, 2, 392, 122);
    Place(new QGroupBox(Text(47914), page), kAlarmGroup, 4, 130, 392, 92);

    Place(new QLabel(Text(47911), page), 0, 12, 24, 136, 22);
    m_startMode = Place(new QComboBox(page), kStartModeList, 150, 24, 238, 24);
    m_startDelayCaption = Place(new QLabel(Text(47912), page), kStartDelayCaption, 12, 56, 136, 22);
    m_startDelay = Place(DigitsEdit(page), kStartDelayEdit, 150, 56, 96, 24);
    m_startDelayUnit = Place(new QComboBox(page), kStartDelayUnit, 252, 56, 136, 24);
    m_startTimeCaption = Place(new QLabel(Text(47913), page), kStartTimeCaption, 12, 88, 136, 22);
    m_startDate = Place(new QDateEdit(page), kStartDate, 150, 88, 130, 24);
    m_startTime = Place(new QTimeEdit(page), kStartTimeOfDay, 286, 88, 102, 24);

    Place(new QLabel(Text(47915), page), 0, 12, 152, 136, 22);
    m_alarmState = Place(new QComboBox(page), kAlarmStateList, 150, 152, 238, 24);
    Place(new QLabel(Text(47916), page), 0, 12, 184, 136, 22);
    m_alarmDelay = Place(DigitsEdit(page), kAlarmDelayEdit, 150, 184, 96, 24);
    m_alarmDelayUnit = Place(new QComboBox(page), kAlarmDelayUnit, 252, 184, 136, 24);

    m_startDate->setCalendarPopup(true);
    // The pickers offer only the days the logger's date-time can carry.
    m_startDate->setDateRange(LocalDateTime(kFirstStartTime).date(), LocalDateTime(kLastStartTime).date());
    ShowInDisplayForm(*m_startDate);
    ShowInDisplayForm(*m_startTime);
}

void CPropertyPageLoggerSettingsStart::SetUpLayout()
{
    // Ties name children by the numbers Place gave them, so the captions placed with 0 keep their
    // fixed positions.
    m_layout.Attach(this);
    for (int number : {kStartGroup, kAlarmGroup, kStartModeList, kAlarmStateList})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    for (int number : {kStartDelayUnit, kAlarmDelayUnit, kStartTimeOfDay}) {
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_RIGHT, LM_TIE_SAME);
        m_layout.TieChild(number, LM_SIDE_LEFT, LM_TIE_OPPOSITE);
    }
    for (int number : {kStartDelayCaption, kStartDelayEdit, kStartTimeCaption, kStartDate, kAlarmDelayEdit})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT, LM_TIE_SAME);
}

QSize CPropertyPageLoggerSettingsStart::minimumSizeHint() const
{
    // The same fixed minimum the constructor sets, so the sheet's layout does not ask for less
    // room than the placed controls need.
    return {kMinimumWidth, kMinimumHeight};
}

void CPropertyPageLoggerSettingsStart::FillStartModes()
{
    // Modes 0 to 2 with the mode as item data; Refresh selects by this data and OnStartModeChange
    // stores it.
    for (std::uint32_t mode = 0; mode <= 2; ++mode)
        m_startMode->addItem(QString::fromStdWString(CDeviceProfile::GetStartTypeName(mode)), mode);
}

void CPropertyPageLoggerSettingsStart::FillAlarmStates()
{
    // Off and on as 0 and 1, stored as AlarmOn the same way.
    for (std::uint32_t state = 0; state <= 1; ++state)
        m_alarmState->addItem(QString::fromStdWString(CDeviceProfile::GetOnOffName(state)), state);
}

void CPropertyPageLoggerSettingsStart::FillDelayUnits(QComboBox* units)
{
    for (std::size_t i = 0; i < std::size(kSecondsPerUnit); ++i)
        units->addItem(Text(kUnitNames[i]), kSecondsPerUnit[i]);
}

void CPropertyPageLoggerSettingsStart::EnableByStartMode()
{
    // Reads the mode from the image, not from the list, so OnStartModeChange has to store the
    // choice before calling here. Modes 0 and 1 use the delay; any other mode uses the date and
    // time.
    const bool delayed = m_profile->Body.StartMode == 0 || m_profile->Body.StartMode == 1;
    for (QWidget* widget : {m_startDelayCaption, static_cast<QWidget*>(m_startDelay),
                            static_cast<QWidget*>(m_startDelayUnit)})
        widget->setEnabled(delayed);
    for (QWidget* widget :
         {m_startTimeCaption, static_cast<QWidget*>(m_startDate), static_cast<QWidget*>(m_startTime)})
        widget->setEnabled(!delayed);
}

void CPropertyPageLoggerSettingsStart::ShowSpan(std::uint32_t seconds, QLineEdit* value, QComboBox* units)
{
    // The largest unit of which the span is a whole multiple; 0 stays in seconds.
    std::size_t unit = std::size(kSecondsPerUnit) - 1;
    // Example: 7200 s fails the day test (7200 < 86400) and passes the hour test, so it shows 2
    // hours. 90 s fails the minute test (remainder 30) and stays 90 seconds. 0 is below every unit
    // and shows 0 seconds.
    while (unit > 0 && (seconds < kSecondsPerUnit[unit] || seconds % kSecondsPerUnit[unit] != 0))
        --unit;
    value->setText(QString::number(seconds / kSecondsPerUnit[unit]));
    units->setCurrentIndex(units->findData(kSecondsPerUnit[unit]));
}

void CPropertyPageLoggerSettingsStart::Refresh()
{
    const CDeviceProfileBody& body = m_profile->Body;
    // A stored mode or alarm state that is not among the items makes findData give -1, which
    // leaves that list without a selection.
    m_startMode->setCurrentIndex(m_startMode->findData(body.StartMode));
    m_alarmState->setCurrentIndex(m_alarmState->findData(body.AlarmOn));
    EnableByStartMode();
    ShowSpan(body.StartDelay, m_startDelay, m_startDelayUnit);
    // A stored start time of 0 shows the current local date and time instead of the epoch.
    const QDateTime start = body.StartTime == 0 ? QDateTime::currentDateTime() : LocalDateTime(body.StartTime);
    m_startDate->setDate(start.date());
    m_startTime->setTime(start.time());
    ShowSpan(body.AlarmDelay, m_alarmDelay, m_alarmDelayUnit);
}

CPropertyPageLoggerSettingsStart::SpanResult
CPropertyPageLoggerSettingsStart::ReadSpan(const QLineEdit* value, const QComboBox* units, std::uint32_t& seconds)
{
    // Without a selected unit the span is refused rather than read as seconds.
    if (units->currentIndex() < 0)
        return SpanResult::NoUnit;
    // Digits only, at most ten: the product fits 64 bits.
    const std::uint64_t count = value->text().toULongLong();
    // An empty edit reads as 0 seconds. Example: 50000 days is 50000 × 86400 = 4320000000, above
    // 4294967295, so the result is TooLong.
    const std::uint64_t total = count * units->currentData().toUInt();
    if (total > std::numeric_limits<std::uint32_t>::max())
        return SpanResult::TooLong;
    seconds = static_cast<std::uint32_t>(total);
    return SpanResult::Stored;
}

bool CPropertyPageLoggerSettingsStart::RefuseSpan(SpanResult result, std::uint32_t noUnitText,
                                                  std::uint32_t fieldText, QWidget* focus)
{
    if (result == SpanResult::NoUnit) {
        ShellMessage(this, Text(noUnitText), QMessageBox::Critical);
    } else {
        constexpr std::uint32_t largest = std::numeric_limits<std::uint32_t>::max();
        // The box names the field and quotes the largest span both in seconds, 4294967295, and in
        // whole days, 4294967295 / 86400 = 49710.
        ShellMessage(this, Format(47930, Text(fieldText).toStdWString(), largest, largest / 86400),
                     QMessageBox::Critical);
    }
    // The focus goes to the refused edit so the operator can correct it at once.
    focus->setFocus();
    return false;
}

bool CPropertyPageLoggerSettingsStart::OnApply()
{
    // Each field goes into the image as soon as it passes, so a refusal further on leaves the
    // fields before it stored.
    CDeviceProfileBody& body = m_profile->Body;
    std::uint32_t startDelay = 0;
    const SpanResult startDelayRead = ReadSpan(m_startDelay, m_startDelayUnit, startDelay);
    if (startDelayRead != SpanResult::Stored)
        return RefuseSpan(startDelayRead, 40205, 47931, m_startDelay);
    body.StartDelay = startDelay;

    // The local date and time from the two pickers, as seconds since the Unix epoch.
    const CTime start = QDateTime(m_startDate->date(), m_startTime->time()).toSecsSinceEpoch();
    // This is checked in every mode, even though the pickers are disabled in modes 0 and 1, and
    // the start time is stored in every mode too.
    if (start < kFirstStartTime || start > kLastStartTime) {
        ShellMessage(this,
                     Format(47933, FormatDisplayDateTime(kFirstStartTime).toStdWString(),
                            FormatDisplayDateTime(kLastStartTime).toStdWString()),
                     QMessageBox::Critical);
        m_startDate->setFocus();
        return false;
    }
    // Mode 2 also needs the start at least kStartMargin seconds after the logger clock as
    // GetDeviceTime reads it. Example: with the clock at 1000, starts from 1060 on pass.
    if (body.StartMode == 2 && start < m_device->GetDeviceTime() + kStartMargin) {
        ShellMessage(this, Text(40206), QMessageBox::Critical);
        m_startDate->setFocus();
        return false;
    }
    body.StartTime = start;

    std::uint32_t alarmDelay = 0;
    const SpanResult alarmDelayRead = ReadSpan(m_alarmDelay, m_alarmDelayUnit, alarmDelay);
    if (alarmDelayRead != SpanResult::Stored)
        return RefuseSpan(alarmDelayRead, 40207, 47932, m_alarmDelay);
    body.AlarmDelay = alarmDelay;
    return true;
}

void CPropertyPageLoggerSettingsStart::OnStartModeChange(int index)
{
    // A negative index means no item, so the image keeps its mode.
    if (index < 0)
        return;
    // The mode goes into the image at once, not on apply, and EnableByStartMode then reads it
    // back.
    m_profile->Body.StartMode = m_startMode->itemData(index).toUInt();
    EnableByStartMode();
}

void CPropertyPageLoggerSettingsStart::OnAlarmStateChange(int index)
{
    if (index >= 0)
        m_profile->Body.AlarmOn = m_alarmState->itemData(index).toUInt();
}
