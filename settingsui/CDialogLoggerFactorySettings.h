// The dialog in which a service engineer sees a connected logger's identity and changes its factory settings.
#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class CDetectedDevice;
class QLineEdit;
class QPushButton;

// Dialog 344 on a detected logger (not owned). Each change goes to the logger at once through the exchange
// service, which checks the user's right, tells the outcome and writes the user event; a refused entry or a
// failed write brings its input dialog back with what was typed, until the operator cancels. A KX5 logger has
// neither Restore Default Settings nor physical channel indexes. User-interface thread only.
class CDialogLoggerFactorySettings : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 344;
    static constexpr int kInternalNameEdit = 1050;
    static constexpr int kFirmwareEdit = 1051;
    static constexpr int kProtocolEdit = 1052;
    static constexpr int kDeviceMapEdit = 1053;
    static constexpr int kAddressEdit = 1054;
    static constexpr int kPortEdit = 1055;
    static constexpr int kSerialNumberEdit = 1056;
    static constexpr int kLabelEdit = 1057;
    static constexpr int kAddressButton = 1058;
    static constexpr int kSerialNumberButton = 1059;
    static constexpr int kChannelCountEdit = 1060;
    static constexpr int kLabelButton = 1061;
    static constexpr int kChannelCountButton = 1062;
    static constexpr int kPhysicalIndexesEdit = 1063;
    static constexpr int kRestoreDefaultsButton = 1164;
    static constexpr int kPhysicalIndexesButton = 1250;

    static constexpr int kMinAddress = 1;
    static constexpr int kMaxAddress = 246;
    static constexpr int kMaxSerialNumberLength = 14;
    static constexpr int kMaxLabelLength = 20;

    explicit CDialogLoggerFactorySettings(CDetectedDevice* device, QWidget* parent = nullptr);

    void OnChangeAddress();
    void OnChangeSerialNumber();
    void OnChangeLabel();
    void OnChangeChannelCount();
    void OnRestoreDefaults();
    void OnPhysicalChannelIndexes();
    // Enter: with no serial number shown, offers to enter one first (40590), and then stays open.
    void accept() override;

    // A typed address as a decimal integer: trimmed, a sign allowed, conversion up to the first character that is
    // no digit, "" or no digits giving 0; beyond the 32-bit range it stays at the nearest end, never wraps.
    static std::int32_t ReadAddress(const QString& text);

protected:
    // Enter ends the dialog through accept() although it has no OK button.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void ShowChannelCount();
    void ShowPhysicalChannelIndexes();
    std::uint8_t CurrentChannelCount();

    CDetectedDevice* m_device;
    QLineEdit* m_addressEdit = nullptr;
    QLineEdit* m_serialNumberEdit = nullptr;
    QLineEdit* m_labelEdit = nullptr;
    QLineEdit* m_channelCountEdit = nullptr;
    QLineEdit* m_physicalIndexesEdit = nullptr;
};
