// The Buttons page of the logger settings sheet: what the logger's own push button may do.
#pragma once

#include "settingsui/CSettingsSheetPage.h"
#include "toolkit/CTkLayoutManager.h"

#include <cstdint>

class CDetectedDevice;
class CDeviceProfile;
class QComboBox;
class QLabel;

// Page 366. The chosen button functions go into the sheet's settings image (not owned) at once, and a hint spells
// out what they allow. User-interface thread only.
class CPropertyPageLoggerSettingsButtons : public CSettingsSheetPage
{
    Q_OBJECT

public:
    static constexpr int kPageId = 366;
    static constexpr int kMinimumWidth = 400;
    static constexpr int kMinimumHeight = 300;
    static constexpr int kActionList = 1107;
    static constexpr int kHintGroup = 1168;
    static constexpr int kHintText = 1169;
    // The highest button-functions code the device domain names.
    static constexpr std::uint32_t kLastAction = 3;

    CPropertyPageLoggerSettingsButtons(CDetectedDevice* device, CDeviceProfile* profile, QWidget* parent = nullptr);

    // Always true: the value is in the image already.
    bool OnApply() override;
    void Refresh() override;

    QSize minimumSizeHint() const override;

    // The hint's lines for a button-functions code, joined by line breaks.
    static QString HintText(std::uint32_t actions);

private:
    void UpdateHint();
    void OnActionChange(int index);

    CDeviceProfile* m_profile;
    CTkLayoutManager m_layout;
    QComboBox* m_actions = nullptr;
    QLabel* m_hint = nullptr;
};
