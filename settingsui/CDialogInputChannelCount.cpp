// The channel-count dialog: the counts from the model's minimum to its maximum, one of them required on OK.
#include "settingsui/CDialogInputChannelCount.h"

#include "app/shell/CShellHooks.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

using settingsui::Format;
using settingsui::Text;

CDialogInputChannelCount::CDialogInputChannelCount(QWidget* parent) : QDialog(parent)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(Text(47630));
    m_list = new QComboBox(this);
    m_list->setObjectName(QString::number(kCountList));
    m_range = new QLabel(this);
    m_range->setObjectName(QString::number(kRangeText));

    auto* form = new QFormLayout;
    form->addRow(Text(47631), m_list);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_range);
    layout->addWidget(settingsui::MakeOkCancel(this));
}

void CDialogInputChannelCount::SetRange(std::uint8_t minimum, std::uint8_t maximum)
{
    m_minimum = minimum;
    m_maximum = maximum;
}

void CDialogInputChannelCount::showEvent(QShowEvent* event)
{
    // Only a show that the program starts (not a window-system one such as restoring a minimised
    // window) refills the list. This is how SetCount and SetRange take effect, and how a user's
    // choice survives a restore.
    if (!event->spontaneous())
        FillCounts();
    QDialog::showEvent(event);
}

void CDialogInputChannelCount::FillCounts()
{
    // Clearing first keeps a second show from appending the counts again.
    m_list->clear();
    // Counted in a wider type so that a maximum of 255 ends the loop.
    for (unsigned count = m_minimum; count <= m_maximum; ++count)
        m_list->addItem(QString::number(count), count);
    // Reports one number when the range is a single value and both limits otherwise. With a
    // minimum above the maximum, the loop adds nothing, so the list stays empty and OK always
    // refuses.
    m_range->setText(m_minimum == m_maximum ? Format(40600, m_minimum) : Format(40601, m_minimum, m_maximum));
    // The lookup key is unsigned to match the stored item data. A count outside the range gives
    // -1, so no item is selected: with a range of 1 to 4 and a count of 0, OK first asks for a
    // choice.
    m_list->setCurrentIndex(m_list->findData(unsigned{m_count}));
}

void CDialogInputChannelCount::accept()
{
    // An index of -1 means no item is chosen.
    if (m_list->currentIndex() < 0) {
        ShellMessage(this, Text(40602), QMessageBox::Information);
        m_list->setFocus();
        m_list->showPopup();
        return;
    }
    // Item data always lies between the two 8-bit limits, so the cast does not truncate.
    m_count = static_cast<std::uint8_t>(m_list->currentData().toUInt());
    QDialog::accept();
}
