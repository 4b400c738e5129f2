// The physical-input dialog: each channel's input from the settings image, repeats refused, changes written on OK.
#include "settingsui/CDialogLoggerPhisicalChannelIndexes.h"

#include "app/shell/CShellHooks.h"
#include "app/shell/ShellText.h"
#include "devices/CDetectedDevice.h"
#include "devices/CDeviceExchangeService.h"
#include "devices/CDeviceProfile.h"
#include "foundation/ResourceStrings.h"
#include "settingsui/ChannelDialogs_p.h"

#include <QGroupBox>
#include <QVBoxLayout>

#include <algorithm>
#include <set>
#include <vector>

using namespace channel_dialogs;

namespace {

constexpr std::uint32_t IDS_TITLE = 47863;
constexpr std::uint32_t IDS_CHANNEL_LIST = 47864;
constexpr std::uint32_t IDS_DUPLICATE_INDEX = 41930;

}

CDialogLoggerPhisicalChannelIndexes::CDialogLoggerPhisicalChannelIndexes(CDetectedDevice* device, QWidget* parent)
    : QDialog(parent), m_device(device)
{
    setObjectName(QString::number(kDialogId));
    setWindowTitle(ShellText(IDS_TITLE));

    auto* group = new QGroupBox(ShellText(IDS_CHANNEL_LIST), this);
    // The placeholder only carries number 1036 and a minimum size; AttachGrid finds it by that
    // number, and the grid takes over its size.
    auto* placeholder = new QWidget(group);
    placeholder->setObjectName(QString::number(kChannelList));
    placeholder->setMinimumSize(260, 200);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(placeholder);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group, 1);
    layout->addWidget(MakeOkCancel(*this));
    m_grid.AttachGrid(this, kChannelList);
    m_grid.setMinimumSize(placeholder->minimumSize());

    const CDeviceProfile* profile = device->GetProfile();
    // Taking the smaller of the header's count and the channel list's size keeps every
    // Body.Channels index in range; with no profile the count stays 0, so the loop never touches
    // the null profile.
    if (profile != nullptr)
        m_channelCount = std::min<std::size_t>(profile->Header.ChannelCount, profile->Body.Channels.size());
    m_grid.SetChannelCount(m_channelCount);
    for (std::size_t i = 0; i < m_channelCount; ++i) {
        m_grid.m_physicalIndexes[i] = profile->Body.Channels[i].PhysicalChannel;
        m_grid.RedrawRow(static_cast<std::int32_t>(i));
    }
}

void CDialogLoggerPhisicalChannelIndexes::accept()
{
    // An entry the grid refused is still in its editor: nothing is confirmed until it is mended or cancelled.
    if (m_grid.IsEditing())
        return;
    const std::vector<std::uint32_t>& indexes = m_grid.m_physicalIndexes;
    // The set finds the first repeat. For example, indexes 2, 5, 2: inserting the third 2 fails,
    // the box names 2, and the dialog stays open.
    std::set<std::uint32_t> seen;
    for (std::size_t i = 0; i < m_channelCount; ++i) {
        if (!seen.insert(indexes[i]).second) {
            ShellMessage(this, QString::fromStdWString(FormatResourceString(IDS_DUPLICATE_INDEX, indexes[i])),
                         QMessageBox::Critical);
            return;
        }
    }

    std::vector<std::size_t> changedChannels;
    for (std::size_t i = 0; i < m_channelCount; ++i) {
        // The entries are compared with the image on the logger object, so only channels whose
        // index differs are collected.
        if (indexes[i] != m_device->GetProfile()->Body.Channels[i].PhysicalChannel)
            changedChannels.push_back(i);
    }
    if (changedChannels.empty()) {
        QDialog::accept();
        return;
    }
    // The edits go into a copy, so the logger's stored image is untouched if the write fails.
    CDeviceProfile changed(*m_device->GetProfile());
    // The grid keeps every entry within a byte.
    for (const std::size_t i : changedChannels)
        changed.Body.Channels[i].PhysicalChannel = static_cast<std::uint8_t>(indexes[i]);
    CDeviceExchangeService service;
    // The read-back runs only after a successful write; if either fails, the dialog stays open
    // with the entries.
    if (service.WriteSettings(*m_device, changed) && service.ReadSettings(*m_device))
        QDialog::accept();
}
