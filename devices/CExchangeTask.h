// One logger operation handed to an exchange tool: its type, inputs, outputs and how it ended.
#pragma once

#include "devices/CDeviceHistory.h"
#include "foundation/CTime.h"

#include <cstdint>
#include <string>

class CDetectedDevice;
class CDeviceType;
class CSmartTempBuffer;

// The creator fills the inputs on its own thread and queues the task on a CDeviceExchangeTool; while
// the tool's worker runs only the worker touches it; the creator reads the outputs after the worker has
// ended. A task with m_deleteWithTool set belongs to the tool once queued and dies with it; one without
// stays the creator's. The task owns its error text and event log, none of the objects it points at.
class CExchangeTask
{
public:
    // m_state values.
    static constexpr std::uint8_t kStateNew = 0;
    static constexpr std::uint8_t kStateRunning = 1;
    static constexpr std::uint8_t kStateFinished = 2;
    // m_result values.
    static constexpr std::uint8_t kResultNone = 0;
    static constexpr std::uint8_t kResultSuccess = 1;
    static constexpr std::uint8_t kResultFailed = 2;

    CExchangeTask(CDetectedDevice* device, std::uint8_t taskType, bool deleteWithTool);
    virtual ~CExchangeTask();

    CExchangeTask(const CExchangeTask&) = delete;
    CExchangeTask& operator=(const CExchangeTask&) = delete;

    void SetErrorText(const std::wstring& text);
    std::wstring GetErrorText() const;

    // Number within its tool, given when it is queued.
    std::int32_t m_id = 0;
    std::uint8_t m_state = kStateNew;
    std::uint8_t m_result = kResultNone;
    std::uint8_t m_taskType;
    bool m_deleteWithTool;
    CDetectedDevice* m_device;
    // The logger's device type with its extended information (clock tasks).
    CDeviceType* m_deviceType = nullptr;
    // Interval of the archive and event-log reads.
    CTime m_intervalStart = 0;
    CTime m_intervalEnd = 0;
    // The event log downloaded and decoded by the event-log read.
    CDeviceHistory m_history;
    // Records of the archive read's interval that the logger held corrupt and that were not delivered.
    std::uint32_t m_corruptRecords = 0;
    // The archive or event-log read ended (failed or stopped) with a request the logger left unanswered: it is
    // silent, or its line was lost.
    bool m_noAnswer = false;
    // Battery capacity in mAh, calibration frequency, or the ADC code read back.
    float m_floatValue = 0.0f;
    // Channel number, calibration point number, or the calibration point count read back.
    std::uint8_t m_byteValue = 0;
    // The caller's buffer of calibration point values and their ADC codes.
    CSmartTempBuffer* m_buffer = nullptr;

private:
    std::wstring m_errorText;
};

// The description of the task's type in the current language: "Unknown type of task" for a code that
// has no handler, "???" when the text is missing from the string table.
std::wstring GetTaskTypeText(const CExchangeTask& task);
