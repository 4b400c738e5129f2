// The dialog that shows a measuring channel's factory description and changes its factory correction.
#pragma once

#include <QDialog>

class CDetectedDevice;
class CDeviceChannelSettings;
class QCheckBox;
class QLabel;
class QLineEdit;

// Dialog 332 on one channel of the caller's settings image, edited in place; nothing goes to the logger. OK stores
// the incline, the offset and whether the user may change them, refusing a number a 32-bit float cannot hold
// (naming the field); Cancel leaves those three. The allowed sensor types and the calibration parameters change
// at once when their own dialogs end with OK, and stay whatever this dialog ends with. User-interface thread only.
class CDialogLoggerChannelFactorySettings : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 332;
    static constexpr int kInclineEdit = 1160;
    static constexpr int kOffsetEdit = 1161;
    static constexpr int kMultiLevelCheck = 1162;
    static constexpr int kShowTextEdit = 1163;
    static constexpr int kVariableNameEdit = 1164;
    static constexpr int kArrayIndexEdit = 1165;
    static constexpr int kCalibrationCheck = 1166;
    static constexpr int kSensorChangeableCheck = 1167;
    static constexpr int kPhysicalIndexEdit = 1168;
    static constexpr int kChannelTypeEdit = 1169;
    static constexpr int kUserCorrectionCheck = 1228;
    static constexpr int kProcedureEdit = 1229;
    static constexpr int kAllowedTypesButton = 1230;
    static constexpr int kCalibrationButton = 1242;

    CDialogLoggerChannelFactorySettings(CDetectedDevice* device, CDeviceChannelSettings* channel, int channelNumber,
                                        QWidget* parent = nullptr);

    void accept() override;
    void OnAllowedSensorTypes();
    void OnCalibrationParameters();

private:
    CDeviceChannelSettings* m_channel;
    QLabel* m_inclineLabel = nullptr;
    QLabel* m_offsetLabel = nullptr;
    QLineEdit* m_incline = nullptr;
    QLineEdit* m_offset = nullptr;
    QCheckBox* m_userCorrection = nullptr;
};
