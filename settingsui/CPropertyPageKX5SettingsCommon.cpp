// The KX5 Logging page: the running logger clock, time synchronisation, the label, the period with its fill time.
#include "settingsui/CPropertyPageKX5SettingsCommon.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/DisplayDates.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceArchiveInfo.h"
#include "devices/CDeviceBatteryInfo.h"
#include "devices/CDeviceExchangeService.h"
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CPropertyPageKX5Settings_p.h"
#include "settingsui/LoggerLabelChange_p.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

using kx5page::Place;
using kx5page::Text;

namespace {

// Bounds of the period texts, as the general Logging page uses them.
constexpr std::uint32_t kTextLowestPeriod = 2;
// Passed to CDeviceArchiveInfo when building the period and fill-time texts; the period dialog
// uses the page's own kLowestPeriod and kHighestPeriod instead.
constexpr std::uint32_t kTextHighestPeriod = 7200;
// Bytes of one archive record.
constexpr std::uint32_t kRecordBytes = 8;

// A read-only edit 24 high; `number` becomes its object name through Place.
QLineEdit* ReadOnlyEdit(QWidget* page, int number, int x, int y, int width)
{
    auto* edit = new QLineEdit(page);
    edit->setReadOnly(true);
    Place(edit, number, x, y, width, 24);
    return edit;
}

// Not auto-default, so a focused button never takes the Enter key as the page's default.
QPushButton* Button(QWidget* page, std::uint32_t textId, int number, int x, int y)
{
    auto* button = new QPushButton(Text(textId), page);
    button->setAutoDefault(false);
    Place(button, number, x, y, 90, 24);
    return button;
}

// The button widens to the left to hold its text, keeping its right edge; the edit before it gives way.
void GiveWay(QLineEdit* edit, QPushButton* button)
{
    // A button at x 348 that is 90 wide but needs 120 for its text keeps its right edge at 437 and
    // moves to x 318. The edit's right edge becomes 318 - 4 - 1 = 313, which leaves a 4-pixel gap.
    constexpr int kGap = 4;
    const QRect place = button->geometry();
    const int width = std::max(place.width(), button->sizeHint().width());
    button->setGeometry(place.right() + 1 - width, place.top(), width, place.height());
    const QRect editPlace = edit->geometry();
    edit->setGeometry(QRect(editPlace.topLeft(), QPoint(button->x() - kGap - 1, editPlace.bottom())));
}

void Caption(QWidget* page, std::uint32_t textId, int x, int y, int width)
{
    // Captions take object name 0, since nothing looks them up.
    Place(new QLabel(Text(textId), page), 0, x, y, width, 22);
}

// A long text shows its beginning.
void SetText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}

}  // namespace

// `device` is dereferenced throughout without a check, so it must not be null.
CPropertyPageKX5SettingsCommon::CPropertyPageKX5SettingsCommon(CDetectedDevice* device, QWidget* parent)
    : QWidget(parent), m_device(device)
{
    setObjectName(QString::number(kResourceId));
    setMinimumSize(kMinWidth, kMinHeight);
    resize(kMinWidth, kMinHeight);

    // Group boxes first, so the controls lie above them.
    Place(new QGroupBox(Text(47991), this), kCommonGroup, 4, 2, 442, 88);
    Place(new QGroupBox(Text(47670), this), kLoggingGroup, 4, 96, 442, 88);
    Caption(this, 47992, 12, 22, 130);
    m_clockEdit = ReadOnlyEdit(this, kClockEdit, 146, 22, 198);
    QPushButton* synchronize = Button(this, 47662, kSynchronizeButton, 348, 22);
    GiveWay(m_clockEdit, synchronize);
    Caption(this, 47663, 12, 54, 130);
    m_labelEdit = ReadOnlyEdit(this, kLabelEdit, 146, 54, 198);
    QPushButton* changeLabel = Button(this, 47664, kChangeLabelButton, 348, 54);
    GiveWay(m_labelEdit, changeLabel);
    Caption(this, 47672, 12, 116, 130);
    m_periodEdit = ReadOnlyEdit(this, kPeriodEdit, 146, 116, 198);
    // The period button uses the same text as the label button.
    QPushButton* changePeriod = Button(this, 47664, kChangePeriodButton, 348, 116);
    GiveWay(m_periodEdit, changePeriod);
    Caption(this, 47612, 12, 148, 130);
    m_fillTime = ReadOnlyEdit(this, kFillTime, 146, 148, 292);

    m_layout.Attach(this);
    for (int number : {kCommonGroup, kLoggingGroup, kClockEdit, kLabelEdit, kPeriodEdit, kFillTime})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    // The buttons keep their top and right ties like the edits, but their left side gets the
    // opposite tie.
    for (int number : {kSynchronizeButton, kChangeLabelButton, kChangePeriodButton}) {
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_RIGHT, LM_TIE_SAME);
        m_layout.TieChild(number, LM_SIDE_LEFT, LM_TIE_OPPOSITE);
    }

    connect(synchronize, &QPushButton::clicked, this, [this] { OnSynchronizeTime(); });
    connect(changeLabel, &QPushButton::clicked, this, [this] { OnChangeLabel(); });
    connect(changePeriod, &QPushButton::clicked, this, [this] { OnChangePeriod(); });

    // The first tick is called at once, so the clock edit is filled before the first timeout.
    m_clock.setInterval(kClockIntervalMs);
    connect(&m_clock, &QTimer::timeout, this, [this] { OnClockTick(); });
    m_clock.start();
    OnClockTick();
    OnSettingsRefresh();
}

QSize CPropertyPageKX5SettingsCommon::minimumSizeHint() const
{
    return {kMinWidth, kMinHeight};
}

void CPropertyPageKX5SettingsCommon::OnSettingsRefresh()
{
    // Without a record the page keeps the copy it already had.
    if (const CKX5Info* record = m_device->GetKX5Info(); record != nullptr)
        m_info = *record;
    UpdatePeriodText();
    UpdateFillTimeText();
    SetText(m_labelEdit, QString::fromStdWString(m_device->GetLabel()));
}

void CPropertyPageKX5SettingsCommon::OnClockTick()
{
    const CTime deviceTime = m_device->GetDeviceTime();
    // A device time of 0 shows an empty edit.
    SetText(m_clockEdit, deviceTime == 0 ? QString() : FormatDisplayDateTime(deviceTime));
}

std::uint32_t CPropertyPageKX5SettingsCommon::ArchiveRecords() const
{
    // Whole records only: 65536 bytes give 8192 records, and a remainder is dropped.
    return m_info.ArchiveSize / kRecordBytes;
}

void CPropertyPageKX5SettingsCommon::UpdatePeriodText()
{
    // The period text needs no record count, so 0 is passed.
    const CDeviceArchiveInfo archive(m_info.Period, 0, kTextLowestPeriod, kTextHighestPeriod);
    SetText(m_periodEdit, QString::fromStdWString(archive.GetPeriodText()));
}

void CPropertyPageKX5SettingsCommon::UpdateFillTimeText()
{
    const CDeviceArchiveInfo archive(m_info.Period, ArchiveRecords(), kTextLowestPeriod, kTextHighestPeriod);
    SetText(m_fillTime, QString::fromStdWString(archive.GetFillTimeText()));
}

void CPropertyPageKX5SettingsCommon::OnSynchronizeTime()
{
    // The service does the exchange and its reporting; the clock is read again right after, so the
    // new time shows without waiting for the timer.
    CDeviceExchangeService service;
    service.SynchronizeTime(*m_device);
    OnClockTick();
}

void CPropertyPageKX5SettingsCommon::OnChangeLabel()
{
    // The label edit changes only when the change succeeded.
    if (settingsui::ChangeLoggerLabel(this, *m_device))
        SetText(m_labelEdit, QString::fromStdWString(m_device->GetLabel()));
}

void CPropertyPageKX5SettingsCommon::OnChangePeriod()
{
    // A KX5 has no battery model: the dialog's battery is empty.
    CDialogInputArchPeriod dialog(CDeviceArchiveInfo(m_info.Period, ArchiveRecords(), kLowestPeriod, kHighestPeriod),
                                  CDeviceBatteryInfo(0.0f, 0.0f, 0.0f, 0.0f, 0), this);
    if (CShellHooks::Current().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The chosen period is capped at kHighestPeriod before it is narrowed to 16 bits. It waits in
    // the page's copy until OnApply.
    const auto period = static_cast<std::uint16_t>(std::min<std::uint32_t>(dialog.GetPeriod(), kHighestPeriod));
    if (period != m_info.Period) {
        m_info.Period = period;
        m_info.PeriodChanged = true;
    }
    UpdatePeriodText();
    UpdateFillTimeText();
}

bool CPropertyPageKX5SettingsCommon::OnApply()
{
    // Only the period is applied here; time and label reach the logger directly through their
    // buttons. The page never refuses.
    CKX5Info* record = m_device->GetKX5Info();
    if (record != nullptr && m_info.Period != record->Period) {
        record->Period = m_info.Period;
        record->PeriodChanged = true;
    }
    return true;
}
