// The Logging page: the running clock, label, certificate, state, logging mode and period, fill time and battery life.
#include "settingsui/CPropertyPageLoggerSettingsCommon.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/DisplayDates.h"
#include "app/shell/ShellLocale.h"
#include "devices/CApplicationServices.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceArchiveInfo.h"
#include "devices/CDeviceBatteryInfo.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "devices/CDeviceSynchronizeTool.h"
#include "devices/CUserInterface.h"
#include "settingsui/CDialogInputArchPeriod.h"
#include "settingsui/CDialogInputAttestatInfo.h"
#include "settingsui/LoggerLabelChange_p.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <cmath>
#include <cstdint>

using settingsui::Format;
using settingsui::Text;

namespace {

// Text of a remaining time in its largest whole unit: days, else hours, else minutes.
QString RemainingTimeText(std::uint32_t minutes)
{
    // The minutes are widened to 64 bits before multiplying, so even the largest 32-bit count of
    // minutes cannot overflow. Each unit is truncated: 1500 minutes are 90000 seconds, which is 1
    // day; 150 minutes are 9000 seconds, which is 2 hours; 59 minutes stay 59 minutes.
    const std::uint64_t seconds = std::uint64_t{minutes} * 60;
    if (seconds / 86400 >= 1)
        return Format(40209, seconds / 86400);
    if (seconds / 3600 >= 1)
        return Format(40210, seconds / 3600);
    return Format(40211, minutes);
}

template <typename T>
T* Place(T* widget, int number, int x, int y, int width, int height)
{
    // A number of 0 leaves the widget without an object name, as the captions are.
    if (number != 0)
        widget->setObjectName(QString::number(number));
    widget->setGeometry(x, y, width, height);
    return widget;
}

// A long text shows its beginning.
void SetText(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->setCursorPosition(0);
}

QLineEdit* ReadOnlyEdit(QWidget* page)
{
    auto* edit = new QLineEdit(page);
    edit->setReadOnly(true);
    return edit;
}

// A read-only text with no scroll bars and no wrapping shows only as many lines as its height
// holds. Longer lines are cut off at the right.
QPlainTextEdit* ReadOnlyMultiLine(QWidget* page)
{
    auto* edit = new QPlainTextEdit(page);
    edit->setReadOnly(true);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    return edit;
}

// Statics without a number keep their place: they stand at the left, where nothing moves.
QLabel* Caption(QWidget* page, std::uint32_t textId, int x, int y, int width)
{
    return Place(new QLabel(Text(textId), page), 0, x, y, width, 22);
}

// The caption's text is measured in its own font: the caption widens to hold it, and the box on its line starts
// a few pixels after it, keeping its right edge.
template <typename Box>
Box* After(QLabel* caption, Box* box)
{
    // The caption only ever widens and the box's left only ever moves right (std::max), while
    // bottomRight keeps its right edge. For example, with a caption at x 12 whose text is 110
    // wide, the left becomes max(112, 12 + 110 + 4) = 126, and a box placed 112 to 303 shrinks to
    // 126 to 303.
    constexpr int kGap = 4;
    const int textWidth = caption->fontMetrics().horizontalAdvance(caption->text());
    if (caption->width() < textWidth)
        caption->resize(textWidth, caption->height());
    const QRect place = box->geometry();
    const int left = std::max(place.left(), caption->x() + textWidth + kGap);
    box->setGeometry(QRect(QPoint(left, place.top()), place.bottomRight()));
    return box;
}

QPushButton* Button(QWidget* page, std::uint32_t textId, int number, int x, int y, int width)
{
    auto* button = Place(new QPushButton(Text(textId), page), number, x, y, width, 24);
    // Turning autoDefault off keeps the button from becoming the default button when it has focus,
    // so Enter does not press it.
    button->setAutoDefault(false);
    return button;
}

// The button widens to the left to hold its text, keeping its right edge; the box before it on its line gives way.
template <typename Box>
Box* GiveWay(Box* box, QPushButton* button)
{
    constexpr int kGap = 4;
    const QRect place = button->geometry();
    // The button only grows, never shrinks below its placed width. For example, a button at 308 to
    // 387 with a size hint of 96 moves its left to 387 + 1 - 96 = 292, and the box before it then
    // ends at 292 - 4 - 1 = 287.
    const int width = std::max(place.width(), button->sizeHint().width());
    button->setGeometry(place.right() + 1 - width, place.top(), width, place.height());
    const QRect boxPlace = box->geometry();
    box->setGeometry(QRect(boxPlace.topLeft(), QPoint(button->x() - kGap - 1, boxPlace.bottom())));
    return box;
}

}  // namespace

CPropertyPageLoggerSettingsCommon::CPropertyPageLoggerSettingsCommon(CDetectedDevice* device, CDeviceProfile* profile,
                                                                     QWidget* parent)
    : CSettingsSheetPage(parent), m_device(device), m_profile(profile)
{
    setObjectName(QString::number(kPageId));
    setWindowTitle(Text(40510));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);
    // The controls must exist before SetUpLayout ties them by number.
    BuildControls();
    SetUpLayout();

    m_clock.setInterval(kClockIntervalMs);
    connect(&m_clock, &QTimer::timeout, this, &CPropertyPageLoggerSettingsCommon::OnClockTick);
    m_clock.start();
    // One tick at once fills the clock field, which would otherwise stay empty until the first
    // timeout a second later.
    OnClockTick();

    // The item data is the archive mode value (0 or 1), which Refresh looks up with findData. That
    // is why the items are added before Refresh.
    m_loggingMode->addItem(QString::fromStdWString(CDeviceProfile::GetArchiveModeName(0)), 0u);
    m_loggingMode->addItem(QString::fromStdWString(CDeviceProfile::GetArchiveModeName(1)), 1u);
    m_temperatureEdit->setText(QStringLiteral("0.0"));
    Refresh();
    SetText(m_labelEdit, QString::fromStdWString(m_device->GetLabel()));

    // These connections come after the first Refresh, so loading the values does not run the range
    // check or its messages. Later setText calls on the temperature edit do run
    // OnTemperatureChange.
    connect(m_loggingMode, &QComboBox::activated, this, &CPropertyPageLoggerSettingsCommon::OnLoggingModeChange);
    connect(m_temperatureEdit, &QLineEdit::textChanged, this, &CPropertyPageLoggerSettingsCommon::OnTemperatureChange);
}

void CPropertyPageLoggerSettingsCommon::BuildControls()
{
    QWidget* page = this;
    // Group boxes first, so the controls drawn over them stay on top.
    Place(new QGroupBox(Text(47660), page), kStateGroup, 4, 2, 392, 184);
    Place(new QGroupBox(Text(47670), page), kSettingsGroup, 4, 188, 392, 130);
    // The period group is created without a title; UpdatePeriodTexts sets it to include the period
    // text.
    m_periodGroup = Place(new QGroupBox(page), kPeriodGroup, 4, 322, 392, 134);

    // Each row is built the same way: After moves the box clear of its caption's measured text,
    // then GiveWay trims the box's right end to sit before its widened button.
    m_clockEdit = After(Caption(page, 47661, 12, 20, 98), Place(ReadOnlyEdit(page), kClockEdit, 112, 20, 192, 24));
    auto* synchronize = Button(page, 47662, kSynchronizeButton, 308, 20, 80);
    GiveWay(m_clockEdit, synchronize);
    m_labelEdit = After(Caption(page, 47663, 12, 46, 98), Place(ReadOnlyEdit(page), kLabelEdit, 112, 46, 192, 24));
    auto* changeLabel = Button(page, 47664, kChangeLabelButton, 308, 46, 80);
    GiveWay(m_labelEdit, changeLabel);
    m_capacityEdit = After(Caption(page, 47665, 12, 72, 136),
                           Place(ReadOnlyEdit(page), kBatteryCapacityEdit, 150, 72, 70, 24));
    Caption(page, 47666, 226, 72, 120);
    m_certificateEdit =
        After(Caption(page, 47667, 12, 98, 98), Place(ReadOnlyEdit(page), kCertificateEdit, 112, 98, 246, 24));
    // The certificate button is not passed to GiveWay, so it keeps its 26-pixel width.
    auto* certificate = Button(page, 47668, kCertificateButton, 362, 98, 26);
    m_stateText = Place(new QLabel(page), kStateText, 12, 126, 376, 54);
    m_stateText->setWordWrap(true);
    m_stateText->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    m_loggingMode =
        After(Caption(page, 47671, 12, 206, 136), Place(new QComboBox(page), kLoggingModeList, 150, 206, 238, 24));
    m_periodEdit = After(Caption(page, 47672, 12, 232, 136), Place(ReadOnlyEdit(page), kPeriodEdit, 150, 232, 154, 24));
    auto* changePeriod = Button(page, 47664, kChangePeriodButton, 308, 232, 80);
    GiveWay(m_periodEdit, changePeriod);
    m_temperatureEdit =
        After(Caption(page, 47673, 12, 258, 180), Place(new QLineEdit(page), kTemperatureEdit, 196, 258, 60, 24));
    m_lifeAtTemperature = Place(ReadOnlyMultiLine(page), kLifeAtTemperature, 12, 284, 376, 28);

    m_fillTime = After(Caption(page, 47612, 12, 340, 136), Place(ReadOnlyEdit(page), kFillTime, 150, 340, 238, 24));
    m_batteryType =
        After(Caption(page, 47613, 12, 366, 136), Place(ReadOnlyEdit(page), kBatteryType, 150, 366, 238, 24));
    Caption(page, 47674, 12, 392, 200);
    m_batteryLife = Place(ReadOnlyMultiLine(page), kBatteryLife, 12, 412, 376, 40);

    // The computed results (fill time, battery lives and state) are shown in bold.
    QFont bold = m_fillTime->font();
    bold.setWeight(QFont::Bold);
    for (QWidget* widget : {static_cast<QWidget*>(m_fillTime), static_cast<QWidget*>(m_batteryLife),
                            static_cast<QWidget*>(m_lifeAtTemperature), static_cast<QWidget*>(m_stateText)})
        widget->setFont(bold);
    // The tab stops are measured in the bold font, so a tab in the life texts advances by the
    // width of four bold spaces.
    const qreal tab = QFontMetrics(bold).horizontalAdvance(QStringLiteral("    "));
    m_batteryLife->setTabStopDistance(tab);
    m_lifeAtTemperature->setTabStopDistance(tab);

    connect(synchronize, &QPushButton::clicked, this, &CPropertyPageLoggerSettingsCommon::OnSynchronizeTime);
    connect(changeLabel, &QPushButton::clicked, this, &CPropertyPageLoggerSettingsCommon::OnChangeLabel);
    connect(certificate, &QPushButton::clicked, this, &CPropertyPageLoggerSettingsCommon::OnChangeCertificate);
    connect(changePeriod, &QPushButton::clicked, this, &CPropertyPageLoggerSettingsCommon::OnChangePeriod);
}

void CPropertyPageLoggerSettingsCommon::SetUpLayout()
{
    m_layout.Attach(this);
    // Group boxes and the texts in them widen with the page; the buttons keep to its right edge.
    for (int number : {kStateGroup, kSettingsGroup, kPeriodGroup, kClockEdit, kLabelEdit, kCertificateEdit,
                       kStateText, kLoggingModeList, kPeriodEdit, kLifeAtTemperature, kFillTime, kBatteryType,
                       kBatteryLife})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);
    for (int number : {kSynchronizeButton, kChangeLabelButton, kCertificateButton, kChangePeriodButton}) {
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_RIGHT, LM_TIE_SAME);
        m_layout.TieChild(number, LM_SIDE_LEFT, LM_TIE_OPPOSITE);
    }
    // The short capacity and temperature edits are tied at top and left only, so they keep their
    // place and width as the page widens.
    for (int number : {kBatteryCapacityEdit, kTemperatureEdit})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT, LM_TIE_SAME);
}

QSize CPropertyPageLoggerSettingsCommon::minimumSizeHint() const
{
    return {kMinimumWidth, kMinimumHeight};
}

void CPropertyPageLoggerSettingsCommon::OnClockTick()
{
    const CTime deviceTime = m_device->GetDeviceTime();
    // A device time of zero gives an empty field instead of a formatted zero time.
    SetText(m_clockEdit, deviceTime == 0 ? QString() : FormatDisplayDateTime(deviceTime));
}

double CPropertyPageLoggerSettingsCommon::GetOperatingTemperature() const
{
    return ReadTypedNumber(m_temperatureEdit->text());
}

bool CPropertyPageLoggerSettingsCommon::OnApply()
{
    const double temperature = std::trunc(GetOperatingTemperature());
    // Truncation toward zero followed by the clamp keeps the value within the range of std::int8_t
    // before the cast. For example, -3.7 becomes -3, and 300 becomes 127.
    m_profile->Body.OperatingTemperature = static_cast<std::int8_t>(std::clamp(temperature, -128.0, 127.0));
    return true;
}

void CPropertyPageLoggerSettingsCommon::Refresh()
{
    const CDeviceProfileHeader& header = m_profile->Header;
    const int temperature = m_profile->Body.OperatingTemperature;
    // Once the constructor has connected textChanged, this setText runs OnTemperatureChange
    // whenever the text changes. That checks the value against the header's range and redraws the
    // battery texts.
    m_temperatureEdit->setText(QString::number(temperature));
    SetText(m_capacityEdit, FormatNumber(header.BatteryCapacity));
    // The first line holds the formatted temperature and the remaining time; the second line holds
    // the logger state name.
    m_stateText->setText(Format(40208, temperature) + QLatin1Char(' ') + RemainingTimeText(header.StateTime)
                         + QLatin1Char('\n')
                         + QString::fromStdWString(CDeviceProfile::GetLoggerStateName(header.LoggerState)));
    SetText(m_certificateEdit, QString::fromStdWString(m_profile->GetCertificationText(
                                   FormatDisplayDate(header.CertificateValidUntil).toStdWString())));
    // A stored mode other than 0 or 1 matches no item, so findData returns -1 and the list shows
    // no selection.
    m_loggingMode->setCurrentIndex(m_loggingMode->findData(m_profile->Body.ArchiveMode));
    UpdatePeriodTexts();
    UpdateFillTimeText();
    UpdateBatteryTexts();
}

void CPropertyPageLoggerSettingsCommon::UpdatePeriodTexts()
{
    const CDeviceProfileHeader& header = m_profile->Header;
    const CDeviceArchiveInfo archive(m_profile->Body.Period, header.ArchiveCapacity, header.MinPeriod,
                                     header.MaxPeriod);
    const std::wstring period = archive.GetPeriodText();
    SetText(m_periodEdit, QString::fromStdWString(period));
    m_periodGroup->setTitle(Format(40221, period));
}

void CPropertyPageLoggerSettingsCommon::UpdateFillTimeText()
{
    // This info is built with the fixed bounds 2 and 7200 instead of the header's MinPeriod and
    // MaxPeriod. Only its fill-time text is used.
    const CDeviceArchiveInfo archive(m_profile->Body.Period, m_profile->Header.ArchiveCapacity, 2, 7200);
    SetText(m_fillTime, QString::fromStdWString(archive.GetFillTimeText()));
}

void CPropertyPageLoggerSettingsCommon::UpdateBatteryTexts()
{
    const CDeviceBatteryInfo battery(m_profile->Header);
    const auto period = static_cast<float>(m_profile->Body.Period);
    SetText(m_batteryType, QString::fromStdWString(CDeviceBatteryInfo::GetBatteryTypeName(battery.BatteryType)));
    // Two fixed forecasts are shown, at 25 and at -20 degrees, and below them a forecast at the
    // typed temperature, all for the current period.
    m_batteryLife->setPlainText(QString::fromStdWString(battery.GetLifeText(25.0f, period)) + QLatin1Char('\n')
                                + QString::fromStdWString(battery.GetLifeText(-20.0f, period)));
    const auto temperature = static_cast<float>(GetOperatingTemperature());
    m_lifeAtTemperature->setPlainText(QString::fromStdWString(battery.GetLifeText(temperature, period)));
}

void CPropertyPageLoggerSettingsCommon::OnLoggingModeChange(int index)
{
    // The guard skips a negative index. The mode stored is the item's data, not its position.
    if (index >= 0)
        m_profile->Body.ArchiveMode = m_loggingMode->itemData(index).toUInt();
}

void CPropertyPageLoggerSettingsCommon::OnTemperatureChange()
{
    const CDeviceProfileHeader& header = m_profile->Header;
    const double temperature = GetOperatingTemperature();
    // If the value is out of range, the edit is set to the nearest bound. That setText emits
    // textChanged and runs this method again, now in range, so no second message appears. For
    // example, with a minimum of -40, typing -50 shows the message and the edit becomes -40.
    if (header.MinTemperature > temperature) {
        ShellMessage(this, Format(40222, int{header.MinTemperature}), QMessageBox::Information);
        m_temperatureEdit->setText(FormatNumber(header.MinTemperature));
    } else if (header.MaxTemperature < temperature) {
        ShellMessage(this, Format(40223, int{header.MaxTemperature}), QMessageBox::Information);
        m_temperatureEdit->setText(FormatNumber(header.MaxTemperature));
    }
    UpdateBatteryTexts();
}

void CPropertyPageLoggerSettingsCommon::OnSynchronizeTime()
{
    if (!ShellAskYesNo(this, Text(40220)))
        return;
    CDeviceExchangeService service;
    service.SynchronizeTime(*m_device);
    // The clock is refreshed at once, without waiting for the next tick; the result of
    // SynchronizeTime is not checked.
    OnClockTick();
}

void CPropertyPageLoggerSettingsCommon::OnChangeLabel()
{
    // The label field is refreshed, read back from the device, only when the change reports
    // success.
    if (settingsui::ChangeLoggerLabel(this, *m_device))
        SetText(m_labelEdit, QString::fromStdWString(m_device->GetLabel()));
}

void CPropertyPageLoggerSettingsCommon::OnChangePeriod()
{
    const CDeviceProfileHeader& header = m_profile->Header;
    CDialogInputArchPeriod dialog(
        CDeviceArchiveInfo(m_profile->Body.Period, header.ArchiveCapacity, header.MinPeriod, header.MaxPeriod),
        CDeviceBatteryInfo(header), this);
    dialog.SetTemperature(static_cast<float>(GetOperatingTemperature()));
    dialog.SetTemperatureRange(header.MinTemperature, header.MaxTemperature);
    if (CShellHooks::Current().ExecDialog(dialog) != QDialog::Accepted)
        return;
    // The dialog's period is capped to fit the 16-bit Period field; for example, 70000 becomes
    // 65535.
    m_profile->Body.Period = static_cast<std::uint16_t>(std::min<std::uint32_t>(dialog.GetPeriod(), 0xFFFF));
    // This setText goes through OnTemperatureChange, which checks the range and redraws the
    // battery texts, before the three updates below.
    m_temperatureEdit->setText(FormatNumber(dialog.GetTemperature()));
    UpdatePeriodTexts();
    UpdateFillTimeText();
    UpdateBatteryTexts();
}

void CPropertyPageLoggerSettingsCommon::OnChangeCertificate()
{
    const QString number = QString::fromStdWString(m_profile->GetCertificateNumber());
    const CTime validUntil = m_profile->Header.CertificateValidUntil;
    // Profiles of version 1 or lower limit the number to 12 characters; later versions pass 0.
    const int maxLength = m_profile->Header.Version <= 1 ? kMaxCertificateLengthV1 : 0;
    CDialogInputAttestatInfo dialog(number, maxLength, validUntil, this);
    // The dialog opens again each time the write fails. Unchanged entries end the loop without
    // writing, and cancelling ends it with nothing stored.
    while (CShellHooks::Current().ExecDialog(dialog) == QDialog::Accepted) {
        if (dialog.GetNumber() == number && dialog.GetValidUntil() == validUntil)
            return;
        CDeviceExchangeService service;
        if (!service.WriteCertificationInfo(*m_device, dialog.GetNumber().toStdWString(), dialog.GetValidUntil()))
            continue;
        // The image is updated only after the logger has accepted the write, so the page shows
        // what the device holds.
        m_profile->SetCertificateNumber(dialog.GetNumber().toStdWString());
        m_profile->Header.CertificateValidUntil = dialog.GetValidUntil();
        Refresh();
        return;
    }
}
