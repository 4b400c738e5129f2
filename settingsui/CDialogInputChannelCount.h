// The dialog that asks for the number of channels of a logger within the range its model allows.
#pragma once

#include <QDialog>

#include <cstdint>

class QComboBox;
class QLabel;

// Dialog 379. The caller sets the current number and the range before running it and reads the number after OK.
// User-interface thread only.
class CDialogInputChannelCount : public QDialog
{
    Q_OBJECT

public:
    static constexpr int kDialogId = 379;
    static constexpr int kCountList = 1211;
    static constexpr int kRangeText = 1212;

    explicit CDialogInputChannelCount(QWidget* parent = nullptr);

    // Takes effect when the dialog is shown.
    void SetCount(std::uint8_t count) { m_count = count; }
    void SetRange(std::uint8_t minimum, std::uint8_t maximum);
    std::uint8_t GetCount() const { return m_count; }

    // Without a chosen number: 40602, and the dialog stays open with the list dropped down.
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillCounts();

    std::uint8_t m_count = 0;
    std::uint8_t m_minimum = 0;
    std::uint8_t m_maximum = 0;
    QComboBox* m_list = nullptr;
    QLabel* m_range = nullptr;
};
