// The Report page: the language, file format and time range lists, a choice required in each enabled one on Apply.
#include "settingsui/CPropertyPageLoggerSettingsReport.h"

#include "app/shell/CShellHooks.h"
#include "devices/CDeviceProfile.h"
#include "settingsui/SettingsText_p.h"

#include <QComboBox>
#include <QLabel>

using settingsui::Format;
using settingsui::Text;

namespace {

// The caption text ids label the rows and also name the field in Refuse's message.
constexpr std::uint32_t kLanguageCaption = 47919;
constexpr std::uint32_t kFormatCaption = 47920;
constexpr std::uint32_t kRangeCaption = 47921;
// This name is shown as the only, disabled language when the header lists no languages.
constexpr std::uint32_t kRussianName = 40941;

}  // namespace

CPropertyPageLoggerSettingsReport::CPropertyPageLoggerSettingsReport(CDetectedDevice* /*device*/,
                                                                     CDeviceProfile* profile, QWidget* parent)
    : CSettingsSheetPage(parent), m_profile(profile)
{
    setObjectName(QString::number(kPageId));
    setWindowTitle(Text(40516));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kMinimumWidth, kMinimumHeight);

    // The rows are 32 pixels apart, at y 12, 44 and 76. The captions have no number, so only the
    // lists are tied below and widen with the page.
    int y = 12;
    for (auto [list, number, caption] : {std::tuple{&m_language, kLanguageList, kLanguageCaption},
                                         std::tuple{&m_format, kFormatList, kFormatCaption},
                                         std::tuple{&m_range, kRangeList, kRangeCaption}}) {
        auto* label = new QLabel(Text(caption), this);
        label->setGeometry(12, y, 136, 22);
        *list = new QComboBox(this);
        (*list)->setObjectName(QString::number(number));
        (*list)->setGeometry(150, y, 238, 24);
        y += 32;
    }
    m_layout.Attach(this);
    for (int number : {kLanguageList, kFormatList, kRangeList})
        m_layout.TieChild(number, LM_SIDE_TOP | LM_SIDE_LEFT | LM_SIDE_RIGHT, LM_TIE_SAME);

    FillLanguages();
    // The format and range items carry their value as data, so Refresh and OnApply select and read
    // them by the stored value, not by position.
    for (std::uint32_t value = 0; value <= 1; ++value) {
        m_format->addItem(QString::fromStdWString(CDeviceProfile::GetReportFormatName(value)), value);
        m_range->addItem(QString::fromStdWString(CDeviceProfile::GetReportRangeName(value)), value);
    }
    Refresh();
}

QSize CPropertyPageLoggerSettingsReport::minimumSizeHint() const
{
    return {kMinimumWidth, kMinimumHeight};
}

void CPropertyPageLoggerSettingsReport::FillLanguages()
{
    const std::vector<int>& languages = m_profile->Header.Languages;
    for (std::size_t position = 0; position < languages.size(); ++position)
        m_language->addItem(QString::fromStdWString(m_profile->GetSupportedLanguageName(static_cast<int>(position))),
                            static_cast<int>(position));
    if (languages.empty()) {
        // The fallback item carries no data and is disabled, so OnApply neither checks nor stores
        // a language.
        m_language->addItem(Text(kRussianName));
        m_language->setCurrentIndex(0);
        m_language->setEnabled(false);
    }
}

void CPropertyPageLoggerSettingsReport::Refresh()
{
    const std::vector<int>& languages = m_profile->Header.Languages;
    if (!languages.empty()) {
        // For example, with Languages {3, 7} and a ReportLanguage of 7, the position is 1 and item
        // 1 is selected. A code not in the list leaves -1, which no item carries, so nothing is
        // selected and OnApply refuses.
        int shown = -1;
        for (std::size_t position = 0; position < languages.size(); ++position) {
            if (languages[position] == m_profile->Body.ReportLanguage) {
                shown = static_cast<int>(position);
                break;
            }
        }
        m_language->setCurrentIndex(m_language->findData(shown));
    }
    m_format->setCurrentIndex(m_format->findData(m_profile->Body.ReportFormat));
    // The format list is enabled only when the header allows a choice, and the range list only
    // from body version 2 on. OnApply skips disabled lists.
    m_format->setEnabled(m_profile->Header.ReportFormatSelectable != 0);
    m_range->setCurrentIndex(m_range->findData(m_profile->Body.ReportRange));
    m_range->setEnabled(m_profile->Body.BodyVersion >= 2);
}

bool CPropertyPageLoggerSettingsReport::Refuse(QComboBox* list, std::uint32_t fieldCaption)
{
    QString field = Text(fieldCaption);
    // A trailing colon on the caption is dropped so the field name reads cleanly inside the
    // message.
    if (field.endsWith(QLatin1Char(':')))
        field.chop(1);
    ShellMessage(this, Format(47934, Text(40516).toStdWString(), field.toStdWString()), QMessageBox::Critical);
    list->setFocus();
    return false;
}

bool CPropertyPageLoggerSettingsReport::OnApply()
{
    const std::vector<int>& languages = m_profile->Header.Languages;
    // All checks run before anything is stored, so a refusal leaves the image unchanged.
    if (!languages.empty() && m_language->currentIndex() < 0)
        return Refuse(m_language, kLanguageCaption);
    if (m_format->isEnabled() && m_format->currentIndex() < 0)
        return Refuse(m_format, kFormatCaption);
    if (m_range->isEnabled() && m_range->currentIndex() < 0)
        return Refuse(m_range, kRangeCaption);

    if (!languages.empty()) {
        const auto position = static_cast<std::size_t>(m_language->currentData().toInt());
        // A position outside the language list stores kNoLanguage instead of indexing past the
        // end.
        m_profile->Body.ReportLanguage =
            position < languages.size() ? static_cast<std::uint8_t>(languages[position]) : kNoLanguage;
    }
    if (m_format->isEnabled())
        m_profile->Body.ReportFormat = m_format->currentData().toUInt();
    if (m_range->isEnabled())
        m_profile->Body.ReportRange = m_range->currentData().toUInt();
    return true;
}
