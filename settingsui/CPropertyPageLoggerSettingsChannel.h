// The page of one measuring channel in the logger settings sheet: unit, multiplier and alarm processing.
#pragma once

#include "devices/CDeviceChannelSettings.h"
#include "settingsui/CSettingsSheetPage.h"
#include "toolkit/CTkLayoutManager.h"

#include <cstddef>

class CDetectedDevice;
class CDeviceProfile;
class CPropertyPageLoggerSettingsChannel_MinMax;
class CPropertyPageLoggerSettingsChannel_Multizone;
class QComboBox;
class QLabel;
class QPushButton;

// Page 367 for channel `index` (from 0) of the sheet's settings image (not owned) of one connected logger (not
// owned). Every control and both alarm panels edit the page's own copy of the channel, taken at construction and
// on every refresh and stored into the image's channel array only by OnApply. A refresh that finds no block for
// the channel any more (the image was read again) leaves the page disabled, saying so; such a page refuses to
// apply. A channel whose block exists but that is no longer in use is shown disabled and left as read by
// OnApply. User-interface thread only.
class CPropertyPageLoggerSettingsChannel : public CSettingsSheetPage
{
    Q_OBJECT

public:
    static constexpr int kPageId = 367;
    static constexpr int kMinimumWidth = 490;
    static constexpr int kMinimumHeight = 380;

    static constexpr int kUnitsList = 1224;
    static constexpr int kMultiplierList = 1225;
    static constexpr int kFactoryButton = 1159;
    static constexpr int kSensorButton = 1226;
    static constexpr int kAlarmModeList = 1108;
    static constexpr int kNoAlarmText = 1113;
    static constexpr int kSensorGroup = 1227;
    static constexpr int kAlarmGroup = 1148;

    static constexpr std::uint32_t kModeMinMax = 1;
    static constexpr std::uint32_t kModeMultiLevel = 2;

    CPropertyPageLoggerSettingsChannel(CDetectedDevice* device, CDeviceProfile* profile, std::size_t index,
                                       QWidget* parent = nullptr);
    ~CPropertyPageLoggerSettingsChannel() override;

    // Unit and multiplier from the lists, both panels saved (the multi-level order is checked only in that mode),
    // then the copy stored at the page's index. False, after a box naming the page and the field, when a list has
    // no selection, a panel refuses or the channel is gone.
    bool OnApply() override;
    // Takes the channel from the image again, dropping unapplied edits, and reloads every control.
    void Refresh() override;

    // The display text of the logical parameter bound to the channel's variable and element; "Unknown parameter"
    // without one.
    QString GetChannelCaption() const;
    // The unit symbol of that parameter; empty without one.
    QString GetChannelUnitSymbol() const;

    const CDeviceChannelSettings& Channel() const { return m_channel; }

    void OnFactorySettings();
    void OnSensorSettings();

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    enum class State { InUse, NotInUse, Gone };

    void BuildControls();
    void FillUnits();
    void FillMultipliers();
    void FillAlarmModes();
    void ShowAlarmPanel();
    void EnableAlarmControls(bool on);
    void PlacePanels();
    void OnAlarmModeChange(int index);
    bool Refuse(const QString& text, QWidget* focus);

    CDetectedDevice* m_device;
    CDeviceProfile* m_profile;
    std::size_t m_index;
    CDeviceChannelSettings m_channel;
    State m_state = State::InUse;
    CTkLayoutManager m_layout;

    QComboBox* m_units = nullptr;
    QComboBox* m_multipliers = nullptr;
    QComboBox* m_alarmModes = nullptr;
    QPushButton* m_factoryButton = nullptr;
    QPushButton* m_sensorButton = nullptr;
    QLabel* m_noAlarm = nullptr;
    // Children of the page.
    CPropertyPageLoggerSettingsChannel_MinMax* m_minMax = nullptr;
    CPropertyPageLoggerSettingsChannel_Multizone* m_multizone = nullptr;
};
