// The calibration-constant dialog: seven values in ohms, all checked to fit their 16-bit form before any is kept.
#include "settingsui/CDialogLoggerChannelCalibrationSettings.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "devices/CDeviceChannelSettings.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/ChannelDialogs_p.h"
#include "toolkit/TkWindowTitle.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <limits>

using namespace channel_dialogs;

namespace {

constexpr std::uint32_t IDS_TITLE = 47855;
constexpr std::uint32_t IDS_FIRST_LABEL = 47856;
constexpr std::uint32_t IDS_VALUE_RANGE = 47866;

// The parameters are kept in tens of ohms.
constexpr std::uint32_t kParameterScale = 10;

// The first kPointCount values are held in ohms; the rest are held in tens of ohms.
std::uint32_t Scale(std::size_t index)
{
    return index < CDialogLoggerChannelCalibrationSettings::kPointCount ? 1 : kParameterScale;
}

// The largest value in ohms whose stored form fits 16 bits.
std::uint64_t MaxOhms(std::size_t index)
{
    // With scale 10, the largest value is 65535 × 10 + 9 = 655359 ohms, and anything from 655350
    // to 655359 is stored as 65535. With scale 1, the largest value is 65535.
    return std::uint64_t{std::numeric_limits<std::uint16_t>::max()} * Scale(index) + (Scale(index) - 1);
}

}

CDialogLoggerChannelCalibrationSettings::CDialogLoggerChannelCalibrationSettings(CDeviceChannelSettings* channel,
                                                                                 QWidget* parent)
    : QDialog(parent), m_channel(channel)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));

    auto* form = new QFormLayout;
    // The validator admits digits only, but it also accepts empty text, so accept() must still
    // catch an empty field.
    auto* digits = new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this);
    for (std::size_t i = 0; i < kValueCount; ++i) {
        // The displayed value is the stored value times its scale: a stored 1234 at scale 10 shows
        // as 12340.
        const std::uint32_t ohms = std::uint32_t{channel->CalibrationParams[i]} * Scale(i);
        m_edits[i] = new QLineEdit(QString::number(ohms), this);
        // The edits get consecutive object names, starting at kFirstEdit.
        m_edits[i]->setObjectName(QString::number(kFirstEdit + static_cast<int>(i)));
        m_edits[i]->setValidator(digits);
        // Label texts are read from consecutive string ids, starting at IDS_FIRST_LABEL.
        m_labels[i] = new QLabel(ShellText(IDS_FIRST_LABEL + static_cast<std::uint32_t>(i)), this);
        m_labels[i]->setBuddy(m_edits[i]);
        form->addRow(m_labels[i], m_edits[i]);
    }
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(MakeOkCancel(*this));
    KeepWindowTitleWhole(*layout);
}

void CDialogLoggerChannelCalibrationSettings::accept()
{
    // Every value is checked before any is stored, so a refused one leaves the channel as it was.
    std::array<std::uint16_t, kValueCount> stored{};
    for (std::size_t i = 0; i < kValueCount; ++i) {
        bool isNumber = false;
        // Empty text, or a number too large for 64 bits, leaves isNumber false.
        const qulonglong ohms = m_edits[i]->text().trimmed().toULongLong(&isNumber, 10);
        // The warning names the field and its largest allowed value, and the refused edit gets the
        // focus with its text selected.
        if (!isNumber || ohms > MaxOhms(i)) {
            ShellMessage(this,
                         QString::fromStdWString(FormatResourceString(
                             IDS_VALUE_RANGE, FieldName(m_labels[i]->text()).toStdWString(), MaxOhms(i))),
                         QMessageBox::Warning);
            m_edits[i]->setFocus();
            m_edits[i]->selectAll();
            return;
        }
        // Integer division truncates: 12345 ohms at scale 10 is stored as 1234 and reopens as
        // 12340.
        stored[i] = static_cast<std::uint16_t>(ohms / Scale(i));
    }
    // All seven values replace the channel's in a single assignment, only after every one has
    // passed.
    m_channel->CalibrationParams = stored;
    QDialog::accept();
}
