// A KX5 logger to hand to the settings pages, and a user's choice in a drop list.
#pragma once

#include "devices/CDetectedDevice.h"
#include "devices/CKX5Info.h"

#include <QComboBox>

// The sheet's copy of a KX5 logger: three channels, every flag clear.
class CKX5TestLogger
{
public:
    CKX5TestLogger()
    {
        m_device.m_protocolVersion = 0;
        m_device.SetInternalName(kKX5ModelName);
        Info().ChannelCount = 3;
    }

    CDetectedDevice* Device() { return &m_device; }
    CKX5Info& Info() { return *m_device.GetKX5Info(); }

    bool AnyFlag()
    {
        const CKX5Info& i = Info();
        return i.PeriodChanged || i.DailyCorrectionChanged || i.ChannelCountChanged || i.SensorTypeChanged ||
               i.UnitsChanged || i.InclineChanged || i.OffsetChanged || i.LowLimitChanged || i.HighLimitChanged ||
               i.ScaleMinChanged || i.ScaleMaxChanged || i.DelayedStartChanged;
    }

    void ClearFlags()
    {
        CKX5Info& i = Info();
        i.PeriodChanged = i.DailyCorrectionChanged = i.ChannelCountChanged = i.SensorTypeChanged = false;
        i.UnitsChanged = i.InclineChanged = i.OffsetChanged = i.LowLimitChanged = i.HighLimitChanged = false;
        i.ScaleMinChanged = i.ScaleMaxChanged = i.DelayedStartChanged = false;
    }

private:
    CDetectedDevice m_device;
};

// Whether two records hold the same values and flags.
inline bool SameRecord(const CKX5Info& a, const CKX5Info& b)
{
    return a.Period == b.Period && a.DailyCorrection == b.DailyCorrection && a.ChannelCount == b.ChannelCount &&
           a.SensorType == b.SensorType && a.UnitByte == b.UnitByte && a.Incline == b.Incline &&
           a.Offset == b.Offset && a.LowLimit == b.LowLimit && a.HighLimit == b.HighLimit &&
           a.ScaleMin == b.ScaleMin && a.ScaleMax == b.ScaleMax && a.PeriodChanged == b.PeriodChanged &&
           a.DailyCorrectionChanged == b.DailyCorrectionChanged && a.ChannelCountChanged == b.ChannelCountChanged &&
           a.SensorTypeChanged == b.SensorTypeChanged && a.UnitsChanged == b.UnitsChanged &&
           a.InclineChanged == b.InclineChanged && a.OffsetChanged == b.OffsetChanged &&
           a.LowLimitChanged == b.LowLimitChanged && a.HighLimitChanged == b.HighLimitChanged &&
           a.ScaleMinChanged == b.ScaleMinChanged && a.ScaleMaxChanged == b.ScaleMaxChanged;
}

// Selects the entry whose item data is `code` as the user does, so the list's handler runs.
inline void Choose(QComboBox& list, int code)
{
    const int index = list.findData(code);
    list.setCurrentIndex(index);
    emit list.activated(index);
}
