// A complete emulated KX5 logger: its parameters, label, clock, identity block, geometry, archive and event log.
#pragma once

#include "comm/DevDateTime.h"
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/emulator/CEmuCompleteLogger.h"
#include "testing/emulator/CEmuEventLog.h"
#include "testing/emulator/CEmuKX5Logger.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDevMap;
class CTickClock;

struct CEmuCompleteKX5Setup {
    std::uint8_t address = 2;
    std::string serialNumber = "K0001";
    std::string label = "KX5 K0001";
    std::uint8_t channels = 3;                    // 1 to 3
    std::uint16_t periodHalfSeconds = 120;
    std::uint32_t capacity = 4096;
    std::int64_t loggingStart = 0;                // UTC; also the delayed start "arch_Starting" when set
    std::int64_t clockOffset = 0;
    float battery = 3.6f;
    std::vector<std::uint8_t> sensorTypes = {13, 13, 13};    // 0: the channel is off
    std::vector<std::uint8_t> unitBytes = {3, 3, 3};    // low 3 bits: the multiplier code of a channel's values
    CEmuValueFunction values;                     // empty: EmuDefaultValue
    std::vector<CEmuFixedEvent> events;
};

// Protocol version 0: the master reaches everything by memory address. Composes
// - the KX5 parameter model (area 0x02): the thirteen parameters, "Label", the clock "DateTime" (running on
//   from the tick clock; a write sets it) and the archive variables, every write recorded;
// - an archive logger whose ring lies in area 0x42 from address 0, so that its geometry (start and end at EEPROM
//   address 6) is also the start and size the KX5 geometry block gives;
// and keeps the EEPROM (0x12) itself: the geometry block at 0 with the event log's start, size and format at 22,
// the identity block at 288, the fixed-record event log at kEventLogStart. "arch_Period" and "Channels" are the
// archive's period and channels: a write that changes them starts a new logging run at the logger's present time.
// Used under the lock of the CLoggerEmulator that owns it.
class CEmuCompleteKX5 : public CEmuLogger
{
public:
    static constexpr std::uint32_t kEventLogStart = 0x1000;
    static constexpr std::size_t kEventCapacity = 64;
    static constexpr std::uint32_t kValueAddress = 0x0220;

    // The KX5 map with "Label", "DateTime", "aValue" (the sampled channels), "arch_struct" and "arch_points".
    static std::unique_ptr<CDevMap> DevMap();

    CEmuCompleteKX5(const CEmuCompleteKX5Setup& setup, CTickClock& tickClock);
    explicit CEmuCompleteKX5(const CEmuCompleteKX5Setup& setup);
    ~CEmuCompleteKX5() override;

    void SetSerialNumber(const std::string& serialNumber, bool valid = true);
    std::string Label();
    void SetLabel(const std::string& label);
    DevDateTime Clock();
    void SetClock(const DevDateTime& value);
    void SetBattery(float volts);
    void SetEvents(const std::vector<CEmuFixedEvent>& events);
    const std::vector<CEmuFixedEvent>& Events() const { return m_events; }

    // Writes of the parameters, in order.
    const std::vector<CEmuKX5Logger::Write>& Writes() const { return m_variables.Writes(); }
    std::vector<std::string> VariablesWritten() const { return m_variables.VariablesWritten(); }
    std::vector<std::uint8_t> Value(const std::string& variable) { return m_variables.GetValue(variable); }

    const CEmuArchive& Archive();
    std::uint8_t ChannelCount();
    std::uint16_t Period();

protected:
    std::vector<CEmuFrame> AnswerPackets(const CEmuFrame& request) override;

private:
    std::vector<CEmuFrame> Forward(CEmuLogger& part, const CEmuFrame& request);
    void BuildArchive(std::int64_t loggingStart);
    void CatchUpArchive();
    void FollowParameters();
    DevDateTime RefreshClock();

    std::unique_ptr<CDevMap> m_map;
    CEmuKX5Logger m_variables;
    std::unique_ptr<CEmuArchiveLogger> m_archive;
    CTickClock& m_tickClock;
    std::uint64_t m_clockStart = 0;    // half-seconds since day 0 at the last setting
    std::uint32_t m_clockTick = 0;
    std::uint32_t m_capacity;
    CEmuValueFunction m_values;
    std::vector<CEmuFixedEvent> m_events;
    std::uint32_t m_firstRecord = 0;
};
