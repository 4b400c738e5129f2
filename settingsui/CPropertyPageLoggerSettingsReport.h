// The Report page of the logger settings sheet: language, file format and time range of the logger's own report.
#pragma once

#include "settingsui/CSettingsSheetPage.h"
#include "toolkit/CTkLayoutManager.h"

#include <cstdint>

class CDetectedDevice;
class CDeviceProfile;
class QComboBox;

// Page 383. Edits the sheet's settings image (not owned) on apply. The languages are those the header lists; a
// header without a list shows "Russian", disabled, and the stored language stays. The format can be chosen when
// the header's flag allows it, the range from body version 2 on; a disabled choice keeps the stored value.
// User-interface thread only.
class CPropertyPageLoggerSettingsReport : public CSettingsSheetPage
{
    Q_OBJECT

public:
    static constexpr int kPageId = 383;
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 300;
    static constexpr int kLanguageList = 1223;
    static constexpr int kFormatList = 1224;
    static constexpr int kRangeList = 1225;
    // Stored when the chosen position lies beyond the header's list.
    static constexpr std::uint8_t kNoLanguage = 255;

    CPropertyPageLoggerSettingsReport(CDetectedDevice* device, CDeviceProfile* profile, QWidget* parent = nullptr);

    // False, after a box naming the field, when an enabled list has no selection.
    bool OnApply() override;
    void Refresh() override;

    QSize minimumSizeHint() const override;

private:
    void FillLanguages();
    bool Refuse(QComboBox* list, std::uint32_t fieldCaption);

    CDeviceProfile* m_profile;
    CTkLayoutManager m_layout;
    QComboBox* m_language = nullptr;
    QComboBox* m_format = nullptr;
    QComboBox* m_range = nullptr;
};
