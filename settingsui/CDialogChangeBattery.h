// The dialog that records a battery replacement on a connected logger.
#pragma once

#include <QDialog>

class CDetectedDevice;
class QLineEdit;

// Dialog 374: the logger's serial number, the battery type its settings image expects and the capacity of the
// new battery. At its first showing it reads the settings image; when that fails (the exchange service said
// why) it closes at once. OK refuses a capacity of 0 or one a float cannot hold (40682) and otherwise has the
// service synchronise the clock and write the capacity; it closes only on success. User-interface thread only.
class CDialogChangeBattery : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 374;
    static constexpr int kSerialNumber = 1165;
    static constexpr int kBatteryType = 1094;
    static constexpr int kCapacity = 1166;

    explicit CDialogChangeBattery(CDetectedDevice* device, QWidget* parent = nullptr);

    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void ReadSettings();

    CDetectedDevice* m_device;
    QLineEdit* m_batteryType;
    QLineEdit* m_capacity;
    bool m_opened = false;
};
