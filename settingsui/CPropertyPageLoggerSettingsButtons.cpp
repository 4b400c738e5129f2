// The Buttons page: the push-button actions to choose from and a hint of what the chosen one lets the logger do.
#include "settingsui/CPropertyPageLoggerSettingsButtons.h"

#include "devices/CDeviceProfile.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QStringList>

#include <vector>

using settingsui::Text;

CPropertyPageLoggerSettingsButtons::CPropertyPageLoggerSettingsButtons(CDetectedDevice* /*device*/,
                                                                       CDeviceProfile* profile, QWidget* parent)
    : CSettingsSheetPage(parent), m_profile(profile)
{
    // Each widget that the layout manager ties gets its number as object name, and the same
    // numbers are passed to TieChild below.
    setObjectName(QString::number(kPageId));
    setWindowTitle(Text(40514));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);

    auto* caption = new QLabel(Text(47917), this);
    caption->setGeometry(12, 12, 136, 22);
    m_actions = new QComboBox(this);
    m_actions->setObjectName(QString::number(kActionList));
    m_actions->setGeometry(150, 12, 238, 24);
    auto* group = new QGroupBox(Text(47918), this);
    group->setObjectName(QString::number(kHintGroup));
    group->setGeometry(4, 46, 392, 180);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QString::number(kHintText));
    m_hint->setGeometry(12, 68, 376, 150);
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Only top, left and right sides are tied, so none of these three widgets has its bottom edge
    // tied to the page.
    m_layout.Attach(this);
    for (int number : {kActionList, kHintGroup, kHintText})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);

    // One entry for each code from 0 to kLastAction, four in all. Each entry carries its code as
    // item data, so findData and itemData translate between list rows and stored codes.
    for (std::uint32_t actions = 0; actions <= kLastAction; ++actions)
        m_actions->addItem(QString::fromStdWString(CDeviceProfile::GetButtonActionName(actions)), actions);
    // The list is loaded before the signal is connected, and activated fires only on a user
    // choice, so this initial selection never writes back into the profile.
    Refresh();
    connect(m_actions, &QComboBox::activated, this, &CPropertyPageLoggerSettingsButtons::OnActionChange);
}

QSize CPropertyPageLoggerSettingsButtons::minimumSizeHint() const
{
    return {kMinimumWidth, kMinimumHeight};
}

bool CPropertyPageLoggerSettingsButtons::OnApply()
{
    return true;
}

void CPropertyPageLoggerSettingsButtons::Refresh()
{
    // A stored code outside 0 to 3 has no entry. findData then gives -1 and the list shows no
    // selection, while the hint still follows the stored code.
    m_actions->setCurrentIndex(m_actions->findData(m_profile->Body.ButtonActions));
    UpdateHint();
}

QString CPropertyPageLoggerSettingsButtons::HintText(std::uint32_t actions)
{
    std::vector<std::uint32_t> lines;
    // Every known code starts with the shared heading line added below. Code 2, for example,
    // yields that heading and then 40251, 40252, 40253, 40254 and 40256, six lines in all. An
    // unknown code gets one fallback text without the heading.
    switch (actions) {
    case 0:
        lines = {40251, 40252, 40256};
        break;
    case 1:
        lines = {40251, 40252, 40253, 40256};
        break;
    case 2:
        lines = {40251, 40252, 40253, 40254, 40256};
        break;
    case 3:
        lines = {40251, 40252, 40253, 40255};
        break;
    default:
        return Text(40243);
    }
    QStringList texts{Text(40250)};
    for (std::uint32_t line : lines)
        texts << Text(line);
    return texts.join(QLatin1Char('\n'));
}

void CPropertyPageLoggerSettingsButtons::UpdateHint()
{
    m_hint->setText(HintText(m_profile->Body.ButtonActions));
}

void CPropertyPageLoggerSettingsButtons::OnActionChange(int index)
{
    if (index < 0)
        return;
    // The choice goes straight into the profile, which is why OnApply has nothing left to do.
    m_profile->Body.ButtonActions = m_actions->itemData(index).toUInt();
    UpdateHint();
}
