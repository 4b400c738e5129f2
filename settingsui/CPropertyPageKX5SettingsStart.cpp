// The KX5 Delayed Start page: the running logger clock and the start picked within the range the logger can carry.
#include "settingsui/CPropertyPageKX5SettingsStart.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/DisplayDates.h"
#include "comm/DevDateTime.h"
#include "devices/CDetectedDevice.h"
#include "settingsui/CPropertyPageKX5Settings_p.h"
#include "settingsui/CPropertyPageLoggerSettingsStart.h"
#include "settingsui/SettingsText_p.h"

#include <QDateEdit>
#include <QDateTime>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTimeEdit>

using kx5page::Place;
using kx5page::Text;

namespace {

constexpr std::uint32_t IDS_START_OUT_OF_RANGE = 47990;

// The instants the logger's date-time can carry, as for the general logger's start time.
const CTime& FirstStart()
{
    return CPropertyPageLoggerSettingsStart::kFirstStartTime;
}

const CTime& LastStart()
{
    return CPropertyPageLoggerSettingsStart::kLastStartTime;
}

}  // namespace

CPropertyPageKX5SettingsStart::CPropertyPageKX5SettingsStart(CDetectedDevice* device, QWidget* parent)
    : QWidget(parent), m_device(device)
{
    setObjectName(QString::number(kResourceId));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);

    Place(new QGroupBox(Text(47993), this), kClockGroup, 4, 2, 342, 56);
    m_clockEdit = new QLineEdit(this);
    m_clockEdit->setReadOnly(true);
    Place(m_clockEdit, kClockEdit, 12, 24, 326, 24);
    auto* caution = new QLabel(Text(47994), this);
    caution->setWordWrap(true);
    Place(caution, kCaution, 8, 64, 338, 44);
    Place(new QGroupBox(Text(47995), this), kStartGroup, 4, 112, 342, 58);
    m_startDate = new QDateEdit(this);
    Place(m_startDate, kStartDate, 12, 134, 180, 24);
    m_startTime = new QTimeEdit(this);
    Place(m_startTime, kStartTimeOfDay, 198, 134, 140, 24);
    m_startDate->setCalendarPopup(true);
    // The pickers offer only the days the logger's date-time can carry.
    m_startDate->setDateRange(QDateTime::fromSecsSinceEpoch(FirstStart()).date(),
                              QDateTime::fromSecsSinceEpoch(LastStart()).date());
    ShowInDisplayForm(*m_startDate);
    ShowInDisplayForm(*m_startTime);

    m_layout.Attach(this);
    for (int number : {kClockGroup, kClockEdit, kCaution, kStartGroup})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);

    m_clock.setInterval(kClockIntervalMs);
    connect(&m_clock, &QTimer::timeout, this, [this] { OnClockTick(); });
    m_clock.start();
    OnClockTick();
    OnSettingsRefresh();
}

QSize CPropertyPageKX5SettingsStart::minimumSizeHint() const
{
    return {kMinWidth, kMinHeight};
}

void CPropertyPageKX5SettingsStart::OnClockTick()
{
    const CTime deviceTime = m_device->GetDeviceTime();
    m_clockEdit->setText(deviceTime == 0 ? QString() : FormatDisplayDateTime(deviceTime));
}

void CPropertyPageKX5SettingsStart::OnSettingsRefresh()
{
    if (const CKX5Info* record = m_device->GetKX5Info(); record != nullptr)
        m_info = *record;
    const CTime stored = DevDateTimeToLocalTime(m_info.DelayedStart);
    const QDateTime start = QDateTime::fromSecsSinceEpoch(stored == 0 ? QDateTime::currentSecsSinceEpoch() : stored);
    m_startDate->setDate(start.date());
    m_startTime->setTime(start.time());
}

bool CPropertyPageKX5SettingsStart::OnApply()
{
    const QDate date = m_startDate->date();
    const QTime time = m_startTime->time();
    // The system decides whether daylight-saving time applies to the local time picked.
    const CTime start = QDateTime(date, time).toSecsSinceEpoch();
    if (start < FirstStart() || start > LastStart()) {
        ShellMessage(this,
                     settingsui::Format(IDS_START_OUT_OF_RANGE, FormatDisplayDateTime(FirstStart()).toStdWString(),
                                        FormatDisplayDateTime(LastStart()).toStdWString()),
                     QMessageBox::Critical);
        kx5page::SelectPageTab(this);
        m_startDate->setFocus();
        return false;
    }
    CKX5Info* record = m_device->GetKX5Info();
    if (record == nullptr)
        return true;
    // The pickers still showing the stored start keep it: its trailing half-second, and the occurrence of a local
    // time that the end of summer time repeats, which the system may resolve either way.
    const CTime stored = DevDateTimeToLocalTime(record->DelayedStart);
    if (stored != 0) {
        const QDateTime shown = QDateTime::fromSecsSinceEpoch(stored);
        if (stored == start || (shown.date() == date && shown.time().toString() == time.toString()))
            return true;
    }
    record->DelayedStart = LocalTimeToDevDateTime(start);
    record->DelayedStartChanged = true;
    return true;
}
