// The channel-calibration dialog: a tab per channel, its points, the calibration mode, the measured code polled live.
#include "settingsui/CDialogChannelCalibration.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellLocale.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "foundation/CSmartTempBuffer.h"
#include "foundation/ResourceStrings.h"
#include "toolkit/TkWindowTitle.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

constexpr std::uint32_t IDS_TITLE = 41600;
constexpr std::uint32_t IDS_NO_CHANNELS = 41605;
constexpr std::uint32_t IDS_DISABLE_MODE = 41613;
constexpr std::uint32_t IDS_UNKNOWN_PARAMETER = 40025;
constexpr std::uint32_t IDS_CALIBRATE = 48106;
constexpr std::uint32_t IDS_MODE_GROUP = 48107;
constexpr std::uint32_t IDS_ON = 48108;
constexpr std::uint32_t IDS_OFF = 48109;
constexpr std::uint32_t IDS_PREVIOUS = 48110;
constexpr std::uint32_t IDS_NEXT = 48111;
constexpr std::uint32_t IDS_NO_POINTS = 48112;
constexpr std::uint32_t IDS_CLOSE = 48114;
// LoggerState value that SetupModeButtons takes as calibration mode already being on.
constexpr std::uint8_t kCalibrationState = 6;
// Grid column for the polled code; columns 0 and 1 hold the two halves of the points buffer read
// in ReadPoints.
constexpr int kMeasuredColumn = 2;

// Returns the widget it names, so creating and numbering fit in one expression.
template <typename Widget>
Widget* Numbered(Widget* widget, int number)
{
    widget->setObjectName(QString::number(number));
    return widget;
}

// The mode buttons' own images: a hollow lamp while released, a lit one while pressed.
QIcon ModeIcon()
{
    // The 11-pixel circle sits 1.5 pixels in, so even with the 1.5-wide pen it ends near 13.25 and
    // stays inside the 14-pixel image.
    const auto lamp = [](bool lit) {
        QPixmap pixmap(14, 14);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(60, 60, 60), 1.5));
        painter.setBrush(lit ? QColor(40, 170, 60) : QColor(Qt::transparent));
        painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        return pixmap;
    };
    QIcon icon;
    // A checkable button takes the Off pixmap while unchecked and the On pixmap while checked.
    icon.addPixmap(lamp(false), QIcon::Normal, QIcon::Off);
    icon.addPixmap(lamp(true), QIcon::Normal, QIcon::On);
    return icon;
}

QToolButton* ModeButton(QWidget* parent, int number, std::uint32_t text)
{
    auto* button = Numbered(new QToolButton(parent), number);
    button->setText(ShellText(text));
    button->setIcon(ModeIcon());
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setMinimumSize(56, 28);
    return button;
}

}

CDialogChannelCalibration::CDialogChannelCalibration(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device), m_poller(device)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(QString::fromStdWString(FormatResourceString(IDS_TITLE, device->GetSerialNumber())));

    auto* modeGroup = new QGroupBox(ShellText(IDS_MODE_GROUP), this);
    m_on = ModeButton(modeGroup, kModeOn, IDS_ON);
    m_off = ModeButton(modeGroup, kModeOff, IDS_OFF);
    // The exclusive group keeps ON and OFF from both being checked; ShowMode still sets both
    // explicitly.
    auto* pair = new QButtonGroup(this);
    pair->setExclusive(true);
    pair->addButton(m_on);
    pair->addButton(m_off);
    auto* modeLayout = new QHBoxLayout(modeGroup);
    modeLayout->addWidget(m_on);
    modeLayout->addWidget(m_off);
    m_calibrate = Numbered(new QPushButton(ShellText(IDS_CALIBRATE), this), kCalibrate);
    auto* top = new QHBoxLayout;
    top->addWidget(modeGroup);
    top->addStretch(1);
    top->addWidget(m_calibrate, 0, Qt::AlignBottom);

    m_tabs = Numbered(new QTabBar(this), kChannelTabs);
    auto* placeholder = Numbered(new QWidget(this), kPoints);
    placeholder->setMinimumSize(420, 180);
    auto* previous = Numbered(new QPushButton(ShellText(IDS_PREVIOUS), this), kPrevious);
    auto* next = Numbered(new QPushButton(ShellText(IDS_NEXT), this), kNext);
    auto* moves = new QHBoxLayout;
    moves->addWidget(previous);
    moves->addStretch(1);
    moves->addWidget(next);
    m_status = Numbered(new QLabel(this), kStatus);
    m_status->setWordWrap(true);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(ShellText(IDS_CLOSE), QDialogButtonBox::RejectRole);
    close->setObjectName(QString::number(kClose));
    // Close and Escape both go through reject(), which this class routes to Close.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_tabs);
    layout->addWidget(placeholder, 1);
    layout->addLayout(moves);
    layout->addWidget(m_status);
    layout->addWidget(buttons);
    KeepWindowTitleWhole(*layout);
    m_grid.AttachGrid(this, kPoints);
    // The grid takes the placeholder's minimum size.
    m_grid.setMinimumSize(placeholder->minimumSize());
    // Disabled, the grid takes no input; its current row moves only through GotoRow from
    // SelectPoint.
    m_grid.setEnabled(false);

    SetupModeButtons();
    FillChannelTabs();

    connect(m_on, &QToolButton::clicked, this, &CDialogChannelCalibration::OnModeOn);
    // OFF clicked by the operator restarts polling; Close calls ModeOff(false) so nothing restarts
    // while closing.
    connect(m_off, &QToolButton::clicked, this, [this] { ModeOff(true); });
    connect(m_tabs, &QTabBar::currentChanged, this, &CDialogChannelCalibration::OnChannelTabChange);
    connect(previous, &QPushButton::clicked, this, &CDialogChannelCalibration::OnPrevious);
    connect(next, &QPushButton::clicked, this, &CDialogChannelCalibration::OnNext);
    connect(m_calibrate, &QPushButton::clicked, this, &CDialogChannelCalibration::OnCalibrate);
    // The poller emits from its worker thread; queued connections run the handlers on the
    // user-interface thread.
    connect(&m_poller, &CAdcCodePoller::CodeRead, this, &CDialogChannelCalibration::OnCodeRead,
            Qt::QueuedConnection);
    connect(&m_poller, &CAdcCodePoller::PollFailed, this, &CDialogChannelCalibration::OnPollFailed,
            Qt::QueuedConnection);
}

CDialogChannelCalibration::~CDialogChannelCalibration() = default;

void CDialogChannelCalibration::SetupModeButtons()
{
    const CDeviceProfile* profile = m_device->GetProfile();
    // With no profile the mode starts as OFF.
    m_calibrationMode = profile != nullptr && profile->Header.LoggerState == kCalibrationState;
    ShowMode(m_calibrationMode);
}

void CDialogChannelCalibration::ShowMode(bool on)
{
    m_on->setChecked(on);
    m_off->setChecked(!on);
    m_calibrate->setEnabled(on);
}

void CDialogChannelCalibration::FillChannelTabs()
{
    // Blocking signals keeps removeTab and addTab from firing currentChanged, which would select a
    // channel on the logger.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    const CDeviceProfile* profile = m_device->GetProfile();
    if (profile == nullptr)
        return;
    // Uses the smaller of the header's count and the list's size, so a header count of 8 over a
    // list of 6 reads only 6 channels.
    const std::size_t channels = std::min<std::size_t>(profile->Header.ChannelCount, profile->Body.Channels.size());
    for (std::size_t i = 0; i < channels; ++i) {
        const auto& channel = profile->Body.Channels[i];
        if (!channel.CalibrationSupported)
            continue;
        // This text stays when there is no device record or the lookup returns a logic with id 0.
        QString text = ShellText(IDS_UNKNOWN_PARAMETER);
        if (m_device->m_device != nullptr) {
            const CDeviceLogic logic =
                m_device->m_device->FindLogicByVariableAddress(channel.VariableAddress, channel.ArrayIndex);
            if (logic.m_id != 0)
                text = QString::fromStdWString(logic.m_showText);
        }
        const int tab = m_tabs->addTab(text);
        // Tabs skip channels without calibration, so each tab keeps its profile index: with
        // channels 0 and 2 supported, tab 1 carries 2.
        m_tabs->setTabData(tab, static_cast<int>(i));
    }
}

void CDialogChannelCalibration::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_opened)
        return;
    m_opened = true;
    QTimer::singleShot(0, this, &CDialogChannelCalibration::Open);
}

void CDialogChannelCalibration::Open()
{
    // With no calibratable channel the dialog closes through QDialog::reject, bypassing Close, so
    // no mode question is asked.
    if (m_tabs->count() == 0) {
        ShellMessage(this,
                     QString::fromStdWString(FormatResourceString(IDS_NO_CHANNELS, m_device->GetSerialNumber())),
                     QMessageBox::Information);
        QDialog::reject();
        return;
    }
    OnKickIdle();
}

void CDialogChannelCalibration::OnKickIdle()
{
    // A later retry stops once a channel has loaded, while closing, once hidden or with no tabs.
    if (m_loaded || m_closing || !isVisible() || m_tabs->count() == 0)
        return;
    // On success the first tab is made current with signals blocked, so OnChannelTabChange does
    // not select the same channel again.
    if (SelectChannel(TabChannel(0))) {
        m_loaded = true;
        const QSignalBlocker blocker(m_tabs);
        m_tabs->setCurrentIndex(0);
        StartPolling();
        return;
    }
    // Each failure queues another attempt; the third failure in a row closes the dialog through
    // Close.
    if (++m_failedLoads >= kMaxFailedLoads) {
        Close(QDialog::Rejected);
        return;
    }
    QTimer::singleShot(0, this, &CDialogChannelCalibration::OnKickIdle);
}

std::uint8_t CDialogChannelCalibration::TabChannel(int tab) const
{
    // Tab data holds the profile index stored by FillChannelTabs, cut to 8 bits.
    return static_cast<std::uint8_t>(m_tabs->tabData(tab).toInt());
}

bool CDialogChannelCalibration::SelectChannel(std::uint8_t channel)
{
    CDeviceExchangeService service;
    if (!service.SelectCalibrationChannel(*m_device, channel))
        return false;
    // Rows are cleared first, so a failure below leaves an empty grid and StartPolling then starts
    // a run that polls nothing.
    m_grid.SetRowCount(0);
    std::uint8_t count = 0;
    if (!service.ReadCalibrationPointCount(*m_device, count))
        return false;
    // A channel with no points is an error with its own box.
    if (count == 0) {
        ShellMessage(this, ShellText(IDS_NO_POINTS), QMessageBox::Critical);
        return false;
    }
    m_grid.SetRowCount(count);
    return ReadPoints() && SelectPoint(0);
}

bool CDialogChannelCalibration::ReadPoints()
{
    // The poller is stopped before every exchange with the logger.
    StopPolling();
    const std::int32_t rows = m_grid.GetRowCount();
    // Holds rows values for column 0 followed by rows values for column 1: for 3 rows, 6 floats
    // (24 bytes), values[0..2] then values[3..5].
    CSmartTempBuffer buffer(static_cast<std::int32_t>(2 * rows * sizeof(float)));
    if (!CDeviceExchangeService().ReadCalibrationPoints(*m_device, buffer))
        return false;
    std::vector<float> values(static_cast<std::size_t>(2 * rows));
    std::memcpy(values.data(), buffer.GetBuffer(), values.size() * sizeof(float));
    for (std::int32_t row = 0; row < rows; ++row) {
        m_grid.SetCellText(0, row, FormatNumber(values[static_cast<std::size_t>(row)]));
        m_grid.SetCellText(1, row, FormatNumber(values[static_cast<std::size_t>(rows + row)]));
        // The measured column is emptied so an old code is not shown against new point values.
        m_grid.SetCellText(kMeasuredColumn, row, QString());
    }
    m_grid.RedrawAll();
    return true;
}

bool CDialogChannelCalibration::SelectPoint(std::int32_t point)
{
    StopPolling();
    if (!CDeviceExchangeService().SelectCalibrationPoint(*m_device, static_cast<std::uint8_t>(point)))
        return false;
    m_grid.GotoRow(point);
    return true;
}

void CDialogChannelCalibration::StartPolling()
{
    m_status->clear();
    // With no rows the run is started with polling off, so IsRunning is true while nothing is
    // read; the run number lets OnCodeRead and OnPollFailed drop older results.
    m_run = m_poller.Start(m_grid.GetRowCount() > 0);
}

void CDialogChannelCalibration::StopPolling()
{
    m_poller.Stop();
}

void CDialogChannelCalibration::OnModeOn()
{
    StopPolling();
    // The mode follows the result: a failed enable shows OFF.
    m_calibrationMode = CDeviceExchangeService().EnableCalibrationMode(*m_device);
    ShowMode(m_calibrationMode);
    StartPolling();
}

void CDialogChannelCalibration::ModeOff(bool restartPolling)
{
    StopPolling();
    const bool disabled = CDeviceExchangeService().DisableCalibrationMode(*m_device);
    // A failed disable leaves the mode shown as ON.
    m_calibrationMode = !disabled;
    ShowMode(m_calibrationMode);
    if (restartPolling)
        StartPolling();
}

void CDialogChannelCalibration::OnChannelTabChange(int tab)
{
    // currentChanged reports -1 when no tab is current.
    if (tab < 0)
        return;
    const bool wasPolling = m_poller.IsRunning();
    StopPolling();
    // Setting m_loaded stops a pending OnKickIdle retry from selecting the first channel over this
    // one.
    m_loaded = true;
    // Polling restarts only if it ran before, whether or not the selection succeeded.
    SelectChannel(TabChannel(tab));
    if (wasPolling)
        StartPolling();
}

void CDialogChannelCalibration::OnPrevious()
{
    const std::int32_t rows = m_grid.GetRowCount();
    if (rows == 0)
        return;
    const std::int32_t current = m_grid.GetCurrentRow();
    // Wraps round: with 4 rows, current 0 (or -1) goes to row 3.
    SelectPoint(current <= 0 ? rows - 1 : current - 1);
    // The points are read again after the move, which also empties the measured column.
    ReadPoints();
    StartPolling();
}

void CDialogChannelCalibration::OnNext()
{
    const std::int32_t rows = m_grid.GetRowCount();
    if (rows == 0)
        return;
    const std::int32_t current = m_grid.GetCurrentRow();
    // Wraps round: with 4 rows, current 3 goes to row 0.
    SelectPoint(current + 1 >= rows ? 0 : current + 1);
    ReadPoints();
    StartPolling();
}

void CDialogChannelCalibration::OnCalibrate()
{
    if (m_grid.GetRowCount() == 0)
        return;
    StopPolling();
    // When calibration fails the method returns with the poller stopped.
    if (!CDeviceExchangeService().CalibrateChannel(*m_device))
        return;
    ReadPoints();
    StartPolling();
}

void CDialogChannelCalibration::OnCodeRead(std::uint32_t run, float code)
{
    const std::int32_t row = m_grid.GetCurrentRow();
    // Results of an older run, of a stopped poller, or with no valid current row are dropped.
    if (run != m_run || !m_poller.IsRunning() || row < 0 || row >= m_grid.GetRowCount())
        return;
    // Only a successful read clears the status, so a failure text stays until the next good poll.
    m_status->clear();
    m_grid.SetCellText(kMeasuredColumn, row, FormatNumber(code));
    m_grid.RedrawCell(kMeasuredColumn, row);
}

void CDialogChannelCalibration::OnPollFailed(std::uint32_t run, const QString& text)
{
    if (run != m_run || !m_poller.IsRunning())
        return;
    m_status->setText(text);
}

void CDialogChannelCalibration::accept()
{
    Close(QDialog::Accepted);
}

void CDialogChannelCalibration::reject()
{
    Close(QDialog::Rejected);
}

void CDialogChannelCalibration::Close(int result)
{
    // The yes/no box runs its own event loop, in which a second close could arrive; the flag makes
    // that one return.
    if (m_closing)
        return;
    m_closing = true;
    // Stopping is requested before the question so the worker starts no new poll while the box is
    // open.
    m_poller.RequestStop();
    if (m_calibrationMode && ShellAskYesNo(this, ShellText(IDS_DISABLE_MODE)))
        ModeOff(false);
    // Waits for the worker to end, so no poll runs after the dialog has closed.
    StopPolling();
    QDialog::done(result);
    // Cleared so the dialog can be closed again if it is shown again.
    m_closing = false;
}
