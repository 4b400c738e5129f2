// The archive toolbar: the current logger's serial number and label, the period edits, Load and Abort for the frame.
#include "app/frame/CToolbarView.h"

#include "app/shell/CBusyState.h"
#include "app/document/CKelvaroDoc.h"
#include "app/frame/CMainFrame.h"
#include "app/document/CUpdateHint.h"
#include "app/shell/DisplayDates.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "devices/CDevice.h"
#include "devices/CLabel.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <memory>

namespace {

// Keys of the texts ShellText looks up for captions and the no-device and no-label placeholders.
constexpr std::uint32_t IDS_NO_LOGGER = 40041;
constexpr std::uint32_t IDS_NO_LABEL = 40050;
constexpr std::uint32_t IDS_GROUP_LOGGER = 46540;
constexpr std::uint32_t IDS_SERIAL_NO = 46541;
constexpr std::uint32_t IDS_LABEL = 46542;
constexpr std::uint32_t IDS_GROUP_PERIOD = 46543;
constexpr std::uint32_t IDS_FROM = 46544;
constexpr std::uint32_t IDS_TO = 46545;
constexpr std::uint32_t IDS_LOAD = 46546;
constexpr std::uint32_t IDS_ABORT = 46547;

// tm_year counts from 1900 and tm_mon from 0, hence the offsets; tm_sec can be 60 on a leap
// second, which QTime rejects, so it is clamped to 59.
void TimeToLocal(CTime value, QDate& date, QTime& time)
{
    const std::time_t seconds = static_cast<std::time_t>(value);
    std::tm local{};
    localtime_r(&seconds, &local);
    date = QDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    time = QTime(local.tm_hour, local.tm_min, std::min(local.tm_sec, 59));
}

template <typename T>
T* Numbered(T* widget, int number)
{
    widget->setObjectName(QString::number(number));
    return widget;
}

}

// The Load and Abort captions are read only here; a language hint later re-forms the pickers, not
// these captions.
CToolbarView::CToolbarView(CKelvaroDoc* document, QWidget* parent)
    : QWidget(parent),
      m_document(document),
      m_serialNo(Numbered(new QLineEdit(this), kSerialNoId)),
      m_label(Numbered(new QLineEdit(this), kLabelId)),
      m_fromDate(Numbered(new QDateEdit(this), kFromDateId)),
      m_fromTime(Numbered(new QTimeEdit(this), kFromTimeId)),
      m_toDate(Numbered(new QDateEdit(this), kToDateId)),
      m_toTime(Numbered(new QTimeEdit(this), kToTimeId)),
      m_load(Numbered(new QPushButton(ShellText(IDS_LOAD), this), kLoadId)),
      m_abort(Numbered(new QPushButton(ShellText(IDS_ABORT), this), kAbortId))
{
    // The bold font is derived from the label's own font, so family and size stay as the style
    // gives them.
    QFont bold = m_label->font();
    bold.setWeight(QFont::Bold);
    // Both edits only display the current device; the user cannot change them.
    for (QLineEdit* edit : {m_serialNo, m_label}) {
        edit->setReadOnly(true);
        edit->setFont(bold);
    }
    for (QDateEdit* date : {m_fromDate, m_toDate})
        date->setCalendarPopup(true);
    ShowPeriodInDisplayForm();

    auto* logger = new QGroupBox(ShellText(IDS_GROUP_LOGGER), this);
    auto* loggerGrid = new QGridLayout(logger);
    loggerGrid->addWidget(new QLabel(ShellText(IDS_SERIAL_NO), logger), 0, 0);
    loggerGrid->addWidget(m_serialNo, 0, 1);
    loggerGrid->addWidget(new QLabel(ShellText(IDS_LABEL), logger), 1, 0);
    loggerGrid->addWidget(m_label, 1, 1);

    auto* period = new QGroupBox(ShellText(IDS_GROUP_PERIOD), this);
    auto* periodGrid = new QGridLayout(period);
    periodGrid->addWidget(new QLabel(ShellText(IDS_FROM), period), 0, 0);
    periodGrid->addWidget(m_fromDate, 0, 1);
    periodGrid->addWidget(m_fromTime, 0, 2);
    periodGrid->addWidget(new QLabel(ShellText(IDS_TO), period), 1, 0);
    periodGrid->addWidget(m_toDate, 1, 1);
    periodGrid->addWidget(m_toTime, 1, 2);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_load);
    buttons->addWidget(m_abort);
    buttons->addStretch();

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    // The logger group takes the spare width, and the trailing stretch keeps the period and
    // buttons packed to its right.
    layout->addWidget(logger, 1);
    layout->addWidget(period);
    layout->addLayout(buttons);
    layout->addStretch();

    // Abort is the one control that takes input while a load keeps the program busy.
    CBusyState::SetAllowed(m_abort);
    connect(m_load, &QPushButton::clicked, this, &CToolbarView::OnLoad);
    connect(m_abort, &QPushButton::clicked, this, &CToolbarView::OnAbort);
    if (m_document != nullptr)
        connect(m_document, &CKelvaroDoc::UpdateHint, this, &CToolbarView::OnUpdate);
}

CToolbarView::~CToolbarView() = default;

void CToolbarView::InitialUpdate()
{
    // The default period runs from local midnight today to now: at 14:30:10 From shows today
    // 00:00:00 and To today 14:30:10. EnableLoad(true) leaves Abort disabled until a load starts.
    const CTime now = static_cast<CTime>(std::time(nullptr));
    QDate today;
    QTime nowTime;
    TimeToLocal(now, today, nowTime);
    m_toDate->setDate(today);
    m_toTime->setTime(nowTime);
    m_fromDate->setDate(today);
    m_fromTime->setTime(QTime(0, 0, 0));
    EnableLoad(true);
    ShowDevice(m_document != nullptr ? m_document->GetCurrentDevice() : nullptr);
}

void CToolbarView::OnUpdate(const CUpdateHint& hint)
{
    // OnUpdate is connected only when m_document is non-null, so this dereference always has a
    // document.
    const CDevice* current = m_document->GetCurrentDevice();
    switch (hint.Number()) {
    case CDocumentServices::kHintCurrentDataReset:
        ShowDevice(hint.Device());
        break;
    case CKelvaroDoc::kHintLanguageChanged:
        ShowPeriodInDisplayForm();
        break;
    // The pointer is compared, so synchronising any other device leaves the shown texts alone.
    case CDocumentServices::kHintDeviceSynchronized:
        // The current logger's label or row changed meanwhile.
        if (current != nullptr && hint.Device() == current)
            ShowDevice(current);
        break;
    default:
        break;
    }
}

void CToolbarView::ShowPeriodInDisplayForm()
{
    // An initializer_list of the common base type lets date and time edits share one loop.
    for (QDateTimeEdit* edit : std::initializer_list<QDateTimeEdit*>{m_fromDate, m_fromTime, m_toDate, m_toTime})
        ShowInDisplayForm(*edit);
}

void CToolbarView::ShowDevice(const CDevice* device)
{
    if (device == nullptr) {
        m_serialNo->setText(ShellText(IDS_NO_LOGGER));
        m_label->clear();
        return;
    }
    // A device without a label link shows the no-label text instead of an empty label.
    m_label->setText(device->m_labelLink != nullptr ? QString::fromStdWString(device->m_labelLink->m_label)
                                                    : ShellText(IDS_NO_LABEL));
    m_serialNo->setText(QString::fromStdWString(device->m_serialNo));
}

void CToolbarView::SetPeriod(CTime from, CTime to)
{
    QDate date;
    QTime time;
    TimeToLocal(from, date, time);
    m_fromDate->setDate(date);
    m_fromTime->setTime(time);
    TimeToLocal(to, date, time);
    m_toDate->setDate(date);
    m_toTime->setTime(time);
}

// Exactly one of Load and Abort is enabled at any time.
void CToolbarView::EnableLoad(bool enable)
{
    m_load->setEnabled(enable);
    m_abort->setEnabled(!enable);
}

// No check that From precedes To; that is left to the main frame.
CTime CToolbarView::PeriodFrom() const
{
    return LocalDateTimeToTime(m_fromDate->date(), m_fromTime->time());
}

CTime CToolbarView::PeriodTo() const
{
    return LocalDateTimeToTime(m_toDate->date(), m_toTime->time());
}

void CToolbarView::OnLoad()
{
    // The period is read at click time, so editing the pickers before the queued call runs does
    // not change this load.
    const CTime from = PeriodFrom();
    const CTime to = PeriodTo();
    // window() is the top-level widget; if it is not a CMainFrame the click does nothing.
    auto* frame = qobject_cast<CMainFrame*>(window());
    if (frame == nullptr)
        return;
    // Posted: the load runs from the event loop once this click has been handled; dropped if the frame goes first.
    QMetaObject::invokeMethod(
        frame,
        [frame, from, to] {
            // The parameter is created inside the queued call and its ownership moves into
            // OnLoadArchData.
            auto param = std::make_unique<MsgParamLoadArchData>();
            param->m_from = from;
            param->m_to = to;
            frame->OnLoadArchData(std::move(param));
        },
        Qt::QueuedConnection);
}

void CToolbarView::OnAbort()
{
    // Called directly, not queued, so the abort takes effect within this click.
    if (auto* frame = qobject_cast<CMainFrame*>(window()))
        frame->OnAbortLoad();
}

// Always returns a value: the raw picker contents, not converted to CTime, so SetPeriodValues
// restores them unchanged.
std::optional<CArchivePeriodValues> CToolbarView::PeriodValues() const
{
    return CArchivePeriodValues{m_fromDate->date(), m_fromTime->time(), m_toDate->date(), m_toTime->time()};
}

void CToolbarView::SetPeriodValues(const CArchivePeriodValues& values)
{
    m_fromDate->setDate(values.fromDate);
    m_fromTime->setTime(values.fromTime);
    m_toDate->setDate(values.toDate);
    m_toTime->setTime(values.toTime);
}
