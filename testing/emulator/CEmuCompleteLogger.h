// A complete emulated general logger: identity, label, clock, settings image, commands, event log and archive.
#pragma once

#include "comm/DevDateTime.h"
#include "testing/emulator/CEmuArchiveLogger.h"
#include "testing/emulator/CEmuClockLogger.h"
#include "testing/emulator/CEmuEventLog.h"
#include "testing/emulator/CEmuSettingsLogger.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CDevMap;
class CTickClock;

// A raw archive value (before the archive's scaling) of a channel at a UTC time.
using CEmuValueFunction = std::function<double(std::int64_t utc, std::size_t channel)>;

struct CEmuCompleteLoggerSetup {
    std::uint8_t address = 1;
    std::string serialNumber = "0001";    // empty: a logger without a serial number
    std::string label = "Logger 0001";    // code page 1251, at most 20 bytes
    std::uint8_t protocolVersion = 4;     // 4 and later: records by time; 1 to 3: records by number
    std::uint8_t channels = 4;            // in use, at most kChannelBlocks
    std::uint16_t periodHalfSeconds = 120;
    std::uint32_t capacity = 8192;
    std::int64_t loggingStart = 0;        // UTC; the first record is the first one at or after it, and the
                                          // start time of its start mode "after setting up"
    std::int64_t clockOffset = 0;         // seconds the logger's clock runs ahead of the computer's
    CEmuValueFunction values;             // empty: EmuDefaultValue
    std::vector<CEmuEvent> events;
};

// Values that differ by channel and time, in tenths of a degree; now and then -9990, the missing-value mark.
double EmuDefaultValue(std::int64_t utc, std::size_t channel);

// Composes the single-purpose models, each answering the requests of its kind:
// - identity (0x20) and address change (0x21) itself;
// - variables of its device map (0x25 to 0x27, memory area 0x02) by a clock logger: "Label", the clock
//   "Current date/time" running on from the tick clock, "UTC offset time", "Summer/winter time", the
//   channel values "Temperature" and the archive variables;
// - the EEPROM area (0x12/0x13) and the command addresses by a settings logger: the identity block at 32,
//   the event-log marker at 22 and its area at kEventLogStart, the settings marker at 48 and the image at
//   kImageBase with its begin, apply and restore commands, the battery, clock-calibration and
//   channel-calibration registers;
// - archive requests (0x22 to 0x24) by an archive logger.
// The settings image is the one source of the archive's period, capacity, channel count and logging start: a
// write that changes them starts a new logging run from the logger's present time, with records of the new
// period and channels. Records exist from the logging start up to the logger's clock. A request of any other
// kind is noted as unexpected and not answered. Used under the lock of the CLoggerEmulator that owns it.
class CEmuCompleteLogger : public CEmuLogger
{
public:
    static constexpr char kModelName[] = "TL-400";
    static constexpr char kVersion[] = "4.00";
    static constexpr std::uint8_t kChannelBlocks = 8;
    static constexpr std::uint32_t kImageBase = 0x0400;
    static constexpr std::uint32_t kEventLogStart = 0x4000;
    static constexpr std::uint16_t kEventSlots = 64;
    static constexpr std::uint32_t kTemperatureAddress = 0x1A00;
    static constexpr std::uint8_t kCalibrationState = 6;

    static constexpr std::uint32_t kBatteryReplacedCommand = 0xFF000010;
    static constexpr std::uint32_t kClockCalibrationCommand = 0xFF000020;
    static constexpr std::uint32_t kPointCountRegister = 0xFF000100;
    static constexpr std::uint32_t kCalibrationModeRegister = 0xFF000101;
    static constexpr std::uint32_t kPointValuesRegister = 0xFF000102;
    static constexpr std::uint32_t kChannelRegister = 0xFF000103;
    static constexpr std::uint32_t kAdcCodeRegister = 0xFF000104;
    static constexpr std::uint32_t kPointRegister = 0xFF000105;
    static constexpr std::uint32_t kCalibrateRegister = 0xFF000107;

    // The model's device map: every variable with an address and, in map order, an index.
    static std::unique_ptr<CDevMap> DevMap();
    // The descriptions of the state bits its event log carries.
    static std::vector<CEmuEventDescription> EventDescriptions();

    // The tick clock runs the logger's clock; it must outlive the logger. Throws std::invalid_argument for a
    // setup it cannot hold (channels, events, label).
    CEmuCompleteLogger(const CEmuCompleteLoggerSetup& setup, CTickClock& tickClock);
    explicit CEmuCompleteLogger(const CEmuCompleteLoggerSetup& setup);
    ~CEmuCompleteLogger() override;

    // The serial number in the identity block; an invalid block no longer checks.
    void SetSerialNumber(const std::string& serialNumber, bool valid = true);
    std::string Label();
    void SetLabel(const std::string& label);
    DevDateTime Clock();
    void SetClock(const DevDateTime& value);
    // The zone variables as written: hours east of UTC, and 1 when the zone keeps summer time.
    std::int8_t UtcOffsetHours();
    std::uint8_t SummerTime();

    // The settings image as the logger holds it, and as the restore command puts it back.
    std::vector<std::uint8_t> Image();
    const std::vector<std::uint8_t>& DefaultImage() const { return m_defaultImage; }
    std::uint16_t Period();
    std::uint8_t ChannelCount();
    std::uint32_t Capacity();
    std::int64_t LoggingStart();
    bool CalibrationMode() const { return m_calibrationMode; }

    // The calibration registers: points (value and ADC code each; read as all values, then all codes) of the
    // selected channel, and the ADC codes read one after the other (the last one kept).
    void SetCalibrationPoints(const std::vector<std::pair<float, float>>& points);
    void SetAdcCodes(const std::vector<float>& codes);
    // Writes to the command addresses, in order (the settings commands among them).
    const std::vector<CEmuCommandRegisters::Write>& CommandWrites();

    void SetEvents(const std::vector<CEmuEvent>& events);
    const std::vector<CEmuEvent>& Events() const { return m_events; }

    // The archive with its records up to the logger's present time.
    const CEmuArchive& Archive();
    // The parts, for their faults (late commands, silence in an archive reply). A new logging run replaces the
    // archive part: take it again after a settings write.
    CEmuArchiveLogger& ArchivePart() { return *m_archive; }
    CEmuClockLogger& VariablePart() { return m_variables; }
    CEmuSettingsLogger& SettingsPart() { return m_settings; }

protected:
    std::vector<CEmuFrame> AnswerPackets(const CEmuFrame& request) override;

private:
    std::vector<CEmuFrame> Forward(CEmuLogger& part, const CEmuFrame& request);
    void BuildArchive(std::int64_t loggingStart);
    void CatchUpArchive();
    // Follows the image after a settings command: a new logging run when period, channels or capacity changed.
    void FollowImage();
    void PutImageByte(std::uint32_t offset, std::uint8_t value);
    std::uint32_t CommonPartOffset();

    std::unique_ptr<CDevMap> m_map;
    CEmuClockLogger m_variables;
    CEmuSettingsLogger m_settings;
    std::unique_ptr<CEmuArchiveLogger> m_archive;
    std::vector<std::uint8_t> m_defaultImage;
    CEmuValueFunction m_values;
    std::vector<CEmuEvent> m_events;
    std::uint32_t m_firstRecord = 0;
    bool m_calibrationMode = false;
    std::uint8_t m_stateBeforeCalibration = 0;
};
