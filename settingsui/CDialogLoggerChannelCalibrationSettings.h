// The dialog of the seven calibration constants of one channel, in ohms.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>

class CDeviceChannelSettings;
class QLabel;
class QLineEdit;

// Dialog 390 on the caller's channel settings. The two points are shown and stored in ohms; the five parameters
// are kept in tens of ohms, shown multiplied by 10 and stored divided by 10 (the remainder dropped). OK stores
// all seven only when each fits its 16-bit field: a point up to 65535 ohms, a parameter up to 655359 ohms;
// otherwise a box names the field and its range and the dialog stays open. Cancel changes nothing.
// User-interface thread only.
class CDialogLoggerChannelCalibrationSettings : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 390;
    // The edits are numbered from here in the order of CalibrationParams.
    static constexpr int kFirstEdit = 1243;
    static constexpr std::size_t kPointCount = 2;

    explicit CDialogLoggerChannelCalibrationSettings(CDeviceChannelSettings* channel, QWidget* parent = nullptr);

    void accept() override;

private:
    static constexpr std::size_t kValueCount = 7;

    CDeviceChannelSettings* m_channel;
    std::array<QLineEdit*, kValueCount> m_edits{};
    std::array<QLabel*, kValueCount> m_labels{};
};
