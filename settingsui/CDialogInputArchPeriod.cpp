// The logging-period dialog: the periods in range, the fill time, battery life at 25, -20 and a typed temperature.
#include "settingsui/CDialogInputArchPeriod.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellLocale.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QShowEvent>
#include <QVBoxLayout>

using settingsui::Format;
using settingsui::Text;

namespace {

// Makes a read-only line edit whose object name is the control number.
QLineEdit* ReadOnlyEdit(QWidget* parent, int number)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::number(number));
    edit->setReadOnly(true);
    return edit;
}

}  // namespace

CDialogInputArchPeriod::CDialogInputArchPeriod(const CDeviceArchiveInfo& archive, const CDeviceBatteryInfo& battery,
                                               QWidget* parent)
    : QDialog(parent), m_archive(archive), m_battery(battery)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(47610));

    m_periods = new QComboBox(this);
    m_periods->setObjectName(QString::number(kPeriodList));
    m_group = new QGroupBox(this);
    m_group->setObjectName(QString::number(kPeriodGroup));
    m_fillTime = ReadOnlyEdit(m_group, kFillTime);
    m_batteryType = ReadOnlyEdit(m_group, kBatteryType);
    m_batteryLife = new QPlainTextEdit(m_group);
    m_batteryLife->setObjectName(QString::number(kBatteryLife));
    m_batteryLife->setReadOnly(true);
    m_batteryLife->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_batteryLife->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_temperatureEdit = new QLineEdit(m_group);
    m_temperatureEdit->setObjectName(QString::number(kTemperatureEdit));
    m_temperatureEdit->setMaximumWidth(60);
    // The filter watches this field's focus loss, which triggers the range check.
    m_temperatureEdit->installEventFilter(this);
    m_lifeAtTemperature = ReadOnlyEdit(m_group, kLifeAtTemperature);

    QFont bold = m_fillTime->font();
    bold.setWeight(QFont::Bold);
    m_fillTime->setFont(bold);
    m_batteryLife->setFont(bold);
    m_lifeAtTemperature->setFont(bold);
    const QFontMetrics metrics(bold);
    // A tab is as wide as four spaces in the bold font.
    m_batteryLife->setTabStopDistance(metrics.horizontalAdvance(QStringLiteral("    ")));
    // The field holds two lines, the estimates at 25 and at -20, plus 14 pixels for the frame.
    m_batteryLife->setFixedHeight(metrics.lineSpacing() * 2 + 14);

    // Only periods within the archive's inclusive minimum and maximum are offered; each item
    // carries its period value as data.
    for (const ArchPeriodDescr& period : m_archive.Periods) {
        if (period.Period >= m_archive.MinPeriod && period.Period <= m_archive.MaxPeriod)
            m_periods->addItem(QString::fromStdWString(period.Name), period.Period);
    }
    // activated fires only on the user's choice, so setting the index in showEvent does not call
    // OnPeriodChange.
    connect(m_periods, &QComboBox::activated, this, &CDialogInputArchPeriod::OnPeriodChange);

    auto* temperatureRow = new QHBoxLayout;
    temperatureRow->addWidget(new QLabel(Text(47615), m_group));
    temperatureRow->addWidget(m_temperatureEdit);
    temperatureRow->addWidget(new QLabel(Text(47616), m_group));
    temperatureRow->addStretch();

    auto* groupForm = new QFormLayout(m_group);
    groupForm->addRow(Text(47612), m_fillTime);
    groupForm->addRow(Text(47613), m_batteryType);
    groupForm->addRow(Text(47614), m_batteryLife);
    groupForm->addRow(temperatureRow);
    groupForm->addRow(m_lifeAtTemperature);

    auto* top = new QFormLayout;
    top->addRow(Text(47611), m_periods);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_group);
    layout->addWidget(settingsui::MakeOkCancel(this));
    setMinimumWidth(460);
}

void CDialogInputArchPeriod::SetTemperatureRange(float lowest, float highest)
{
    m_lowest = lowest;
    m_highest = highest;
}

void CDialogInputArchPeriod::showEvent(QShowEvent* event)
{
    // Only the dialog's own show fills the fields; a spontaneous show, such as restoring the
    // window, keeps what the user has typed.
    if (!event->spontaneous()) {
        m_temperatureEdit->setText(FormatNumber(m_temperature));
        // A period of 0, or one that is not in the list, leaves no item selected, since findData
        // gives -1.
        m_periods->setCurrentIndex(m_archive.Period == 0 ? -1 : m_periods->findData(m_archive.Period));
        ShowPeriodTexts();
        ShowBatteryEstimates();
    }
    QDialog::showEvent(event);
}

bool CDialogInputArchPeriod::eventFilter(QObject* watched, QEvent* event)
{
    // The focus going to another window (a box, a popup) is not the user leaving the field.
    if (watched == m_temperatureEdit && event->type() == QEvent::FocusOut) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        // Focus lost to a box or a popup, including the box ClampTemperature itself shows, does
        // not start another range check.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            ClampTemperature();
    }
    // The base result is returned, so the focus event still reaches the field.
    return QDialog::eventFilter(watched, event);
}

void CDialogInputArchPeriod::OnPeriodChange(int index)
{
    // No selection gives -1; the archive period is then left unchanged.
    if (index < 0)
        return;
    m_archive.Period = m_periods->itemData(index).toUInt();
    ShowPeriodTexts();
    ShowBatteryEstimates();
}

void CDialogInputArchPeriod::ShowPeriodTexts()
{
    m_fillTime->setText(QString::fromStdWString(m_archive.GetFillTimeText()));
    m_group->setTitle(Format(40221, m_archive.GetPeriodText()));
}

void CDialogInputArchPeriod::ShowBatteryEstimates()
{
    const auto period = static_cast<float>(m_archive.Period);
    m_batteryType->setText(QString::fromStdWString(CDeviceBatteryInfo::GetBatteryTypeName(m_battery.BatteryType)));
    // The typed temperature is read again first, so the third estimate uses the field's current
    // text.
    ReadTemperature();
    m_batteryLife->setPlainText(QString::fromStdWString(m_battery.GetLifeText(25.0f, period)) + QLatin1Char('\n')
                                + QString::fromStdWString(m_battery.GetLifeText(-20.0f, period)));
    m_lifeAtTemperature->setText(QString::fromStdWString(m_battery.GetLifeText(m_temperature, period)));
    m_lifeAtTemperature->setCursorPosition(0);
}

void CDialogInputArchPeriod::ReadTemperature()
{
    m_temperature = static_cast<float>(ReadTypedNumber(m_temperatureEdit->text()));
}

void CDialogInputArchPeriod::ClampTemperature()
{
    ReadTemperature();
    if (m_lowest > m_temperature) {
        // For example, with a range of -40 to 85 and -55 typed, the box names -40, and -40
        // replaces the field's text.
        ShellMessage(this, Format(40611, FormatNumber(m_lowest).toStdWString()), QMessageBox::Information);
        m_temperature = m_lowest;
        m_temperatureEdit->setText(FormatNumber(m_temperature));
    }
    if (m_highest < m_temperature) {
        ShellMessage(this, Format(40612, FormatNumber(m_highest).toStdWString()), QMessageBox::Information);
        m_temperature = m_highest;
        m_temperatureEdit->setText(FormatNumber(m_temperature));
    }
    // The estimates are refreshed even when the value was in range, so a typed value shows its
    // estimate once the field is left.
    ShowBatteryEstimates();
}

void CDialogInputArchPeriod::accept()
{
    // The check also runs on OK, so a value confirmed without leaving the field is brought into
    // range before the dialog closes.
    ClampTemperature();
    QDialog::accept();
}
