// The page of one channel of the KX5 settings sheet: limits, unit and multiplier, and the scale.
#pragma once

#include "devices/CKX5Info.h"
#include "toolkit/CTkLayoutManager.h"

#include <QString>
#include <QWidget>

#include <array>
#include <vector>

class CDetectedDevice;
class QComboBox;
class QLineEdit;

// Which controls show follows the channel's sensor type. The four limits are shown and typed in the unit their
// labels name (the stored value divided by the factor of the selected multiplier). The page borrows the sheet's
// copy of the logger and keeps its own copy of the record, taken at construction and on every refresh; OnApply
// writes into the record of the sheet's copy with its change flags. User-interface thread only.
class CPropertyPageKX5SettingsChannel : public QWidget
{
public:
    static constexpr int kResourceId = 377;
    static constexpr int kSensorTypeEdit = 1181;
    static constexpr int kHighLimitEdit = 1182;
    static constexpr int kLowLimitEdit = 1183;
    static constexpr int kUnitsList = 1185;
    static constexpr int kMultiplierList = 1186;
    static constexpr int kScaleMaxEdit = 1187;
    static constexpr int kScaleMinEdit = 1188;
    static constexpr int kScaleGroup = 1189;
    static constexpr int kUnitsGroup = 1190;
    static constexpr int kLimitsGroup = 1191;
    static constexpr int kSensorGroup = 1192;
    static constexpr int kUnitsLabel = 1193;
    static constexpr int kMultiplierLabel = 1194;
    static constexpr int kScaleMaxLabel = 1195;
    static constexpr int kScaleMinLabel = 1196;
    static constexpr int kHighLimitUnit = 1197;
    static constexpr int kLowLimitUnit = 1198;
    static constexpr int kScaleMinUnit = 1199;
    static constexpr int kScaleMaxUnit = 1200;
    static constexpr int kHighLimitLabel = 1201;
    static constexpr int kLowLimitLabel = 1202;

    // `device` is the sheet's copy of a KX5 logger and outlives the page; `channel` is 0 to 2.
    CPropertyPageKX5SettingsChannel(CDetectedDevice* device, int channel, QWidget* parent = nullptr);

    // Takes the record again from the sheet's copy and shows it.
    void OnSettingsRefresh();
    // Stores what differs into the sheet's copy with its flags. False, with a message naming the channel and the
    // field and this page made the current tab, when a unit or multiplier is missing or a limit is not a number the
    // logger can store; the record is then left as it was.
    bool OnApply();

private:
    enum Limit { LowLimit, HighLimit, ScaleMin, ScaleMax, LimitCount };

    void FillUnits();
    void FillMultipliers();
    void Refresh();
    // Index of the multiplier list's entry with that code, -1 when there is none.
    int FindMultiplier(int code) const;
    void ShowSensorControls(int sensorType);
    void OnUnitsChange();
    void UpdateUnitLabels();
    // Factor of the selected multiplier; 1 without a selection.
    double SelectedFactor() const;
    int SelectedMultiplier() const;
    // Shows why the page refuses, makes it the current tab and puts the focus on the field; false.
    bool Refuse(const QString& text, QWidget* field);

    CDetectedDevice* m_device;
    int m_channel;
    CKX5Info m_info;
    CTkLayoutManager m_layout;

    QLineEdit* m_sensorType = nullptr;
    QComboBox* m_units = nullptr;
    QComboBox* m_multipliers = nullptr;
    std::array<QLineEdit*, LimitCount> m_limitEdits{};
    // The controls each sensor type shows or hides together.
    std::vector<QWidget*> m_limitWidgets;
    std::vector<QWidget*> m_unitListWidgets;
    std::vector<QWidget*> m_multiplierWidgets;
    std::vector<QWidget*> m_scaleWidgets;
    // Whether the sensor type shows the unit list, the multiplier list and each limit.
    bool m_unitsShown = false;
    bool m_multiplierShown = false;
    std::array<bool, LimitCount> m_limitShown{};
    // The texts and multiplier of the last refresh: a limit whose text and multiplier are both as shown then is
    // kept as stored, so the rounding of the shown text never changes it.
    std::array<QString, LimitCount> m_shownTexts;
    int m_shownMultiplier = -1;
};
