// The dialog that writes a logger's measured clock frequency as its clock calibration.
#pragma once

#include <QDialog>

class CDetectedDevice;
class QLineEdit;

// Dialog 378: one edit for the measured frequency; its OK button reads "Calibrate". A frequency of 0, an empty
// text or one a float cannot hold gives 40681; otherwise the exchange service writes it and the dialog closes
// only on success. User-interface thread only.
class CDialogClockCalibration : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 378;
    static constexpr int kFrequency = 1210;

    explicit CDialogClockCalibration(CDetectedDevice* device, QWidget* parent = nullptr);

    void accept() override;

private:
    CDetectedDevice* m_device;
    QLineEdit* m_frequency;
};
