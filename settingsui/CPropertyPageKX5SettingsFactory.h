// The factory page of the KX5 settings sheet: sensor types, inclines, offsets, the daily clock correction and the
// memory geometry.
#pragma once

#include "devices/CKX5Info.h"
#include "toolkit/CTkLayoutManager.h"

#include <QString>
#include <QWidget>

#include <array>

class CDetectedDevice;
class QComboBox;
class QLineEdit;

// Shown only to users holding the right "FACTORY" (the sheet decides). The page borrows the sheet's copy of the
// logger and keeps its own copy of the record, taken at construction and on every refresh; OnApply writes into
// the record of the sheet's copy with its change flags. User-interface thread only.
class CPropertyPageKX5SettingsFactory : public QWidget
{
public:
    static constexpr int kResourceId = 376;
    static constexpr int kChannelCountEdit = 1170;
    static constexpr int kSensorTypeListFirst = 1171;
    static constexpr int kInclineEditFirst = 1174;
    static constexpr int kOffsetEditFirst = 1177;
    static constexpr int kDailyCorrectionEdit = 1180;
    static constexpr int kChannelCountGroup = 1203;
    static constexpr int kChannelGroup = 1204;
    static constexpr int kDailyCorrectionGroup = 1205;
    static constexpr int kEventLogStartEdit = 1206;
    static constexpr int kEventLogSizeEdit = 1207;
    static constexpr int kArchiveStartEdit = 1208;
    static constexpr int kArchiveSizeEdit = 1209;

    // `device` is the sheet's copy of a KX5 logger and outlives the page.
    explicit CPropertyPageKX5SettingsFactory(CDetectedDevice* device, QWidget* parent = nullptr);

    // Takes the record again from the sheet's copy and shows it.
    void OnSettingsRefresh();
    // Stores what differs into the sheet's copy with its flags. False, with a message and this page made the
    // current tab, when a sensor type is not selected (its list is dropped down), or an incline, offset or the daily
    // correction is not a value the logger can store; the record is then left as it was.
    bool OnApply();

private:
    using ChannelEdits = std::array<QLineEdit*, CKX5Info::kChannels>;

    void FillSensorTypes();
    void Refresh();
    // Index of the list's entry with that code, -1 when there is none.
    static int FindSensorType(const QComboBox& list, int code);
    void OnSensorTypeChange(std::size_t channel);
    // Reads the inclines or offsets into `values`; false after the message when one cannot be stored.
    bool ReadChannelFloats(const ChannelEdits& edits, const std::array<QString, CKX5Info::kChannels>& shown,
                           const std::array<float, CKX5Info::kChannels>& stored, std::uint32_t nameId,
                           std::array<float, CKX5Info::kChannels>& values);
    bool Refuse(const QString& text, QWidget* field);

    CDetectedDevice* m_device;
    CKX5Info m_info;
    CTkLayoutManager m_layout;

    QLineEdit* m_channelCount = nullptr;
    std::array<QComboBox*, CKX5Info::kChannels> m_sensorTypes{};
    ChannelEdits m_inclines{};
    ChannelEdits m_offsets{};
    QLineEdit* m_dailyCorrection = nullptr;
    QLineEdit* m_eventLogStart = nullptr;
    QLineEdit* m_eventLogSize = nullptr;
    QLineEdit* m_archiveStart = nullptr;
    QLineEdit* m_archiveSize = nullptr;
    // The texts of the last refresh: a value whose text is as shown then is kept as stored, so the rounding of
    // "%g" never changes it.
    std::array<QString, CKX5Info::kChannels> m_shownInclines;
    std::array<QString, CKX5Info::kChannels> m_shownOffsets;
    QString m_shownDailyCorrection;
};
