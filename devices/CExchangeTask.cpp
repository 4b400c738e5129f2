// An exchange task's error text and the description of its task type.
#include "devices/CExchangeTask.h"

#include "foundation/ResourceStrings.h"

namespace {

constexpr std::uint32_t kUnknownTaskText = 41200;

// String id of a task type's description.
std::uint32_t TaskTypeTextId(std::uint8_t taskType)
{
    // The four ranges map onto consecutive string ids 41201 to 41252 with no gaps: type 5 gives
    // 41206, 102 gives 41221, 125 gives 41238, 143 gives 41248; codes in between, such as 18 to 99
    // or 114 to 119, give the unknown-type text.
    if (taskType <= 17)
        return 41201 + taskType;
    if (taskType >= 100 && taskType <= 113)
        return 41219 + (taskType - 100);
    if (taskType >= 120 && taskType <= 131)
        return 41233 + (taskType - 120);
    if (taskType >= 140 && taskType <= 147)
        return 41245 + (taskType - 140);
    return kUnknownTaskText;
}

}

CExchangeTask::CExchangeTask(CDetectedDevice* device, std::uint8_t taskType, bool deleteWithTool)
    : m_taskType(taskType), m_deleteWithTool(deleteWithTool), m_device(device)
{
}

CExchangeTask::~CExchangeTask() = default;

void CExchangeTask::SetErrorText(const std::wstring& text)
{
    m_errorText = text;
}

std::wstring CExchangeTask::GetErrorText() const
{
    return m_errorText;
}

std::wstring GetTaskTypeText(const CExchangeTask& task)
{
    return LoadResourceString(TaskTypeTextId(task.m_taskType));
}
