// The dialog of what a user may change on one channel: sensor type, correction and the limits of the scale.
#pragma once

#include <QDialog>

#include <array>

class CDeviceChannelSettings;
class QComboBox;
class QLabel;
class QLineEdit;

// Dialog 388 on the caller's channel settings, which it changes only when OK succeeds (IDOK: sensor type,
// incline, offset and both scale limits stored). The sensor types offered are the channel's allowed ones. Typed
// numbers are trimmed and read with ',' as '.'; a text that is not a number stores 0, while a number that a
// 32-bit float cannot hold ("1e40", "nan", "inf") is refused with a box naming the field and the dialog stays
// open; a disabled edit showing such a value (one the logger sent) keeps the channel's value. User-interface
// thread only.
class CDialogLoggerChannelUserSettings : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 388;
    static constexpr int kSensorTypeList = 1233;
    static constexpr int kInclineEdit = 1160;
    static constexpr int kOffsetEdit = 1161;
    static constexpr int kScaleMaxEdit = 1187;
    static constexpr int kScaleMinEdit = 1188;

    // `channelNumber` is shown in the title.
    CDialogLoggerChannelUserSettings(CDeviceChannelSettings* channel, int channelNumber, QWidget* parent = nullptr);

    void accept() override;

private:
    // The four edits in the order of their fields: incline, offset, upper and lower scale limit.
    enum Field { kIncline, kOffset, kScaleMax, kScaleMin, kFieldCount };

    void FillSensorTypes();
    // The scale limits are enabled only for a selected voltage or current sensor (codes 40-44, 50-52).
    void UpdateScaleControls();

    CDeviceChannelSettings* m_channel;
    QComboBox* m_sensorTypes = nullptr;
    std::array<QLineEdit*, kFieldCount> m_edits{};
    std::array<QLabel*, kFieldCount> m_labels{};
};
