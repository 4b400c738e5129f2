// The reason a logger read failed, as the archive and event-log reads give it.
#pragma once

#include "comm/CoProtocol.h"
#include "comm/ProtocolResult.h"
#include "foundation/ResourceStrings.h"

#include <cstdint>
#include <string>

namespace logger_read_reason {

// "The data logger #<serial number> does not answer": a silent logger, or one whose line was lost.
inline std::wstring NoAnswerReason(const std::wstring& serialNumber)
{
    return FormatResourceString(45399, serialNumber);
}

// The bus result's text; a request left unanswered names the logger instead of the bare "No response".
inline std::wstring FailureReason(std::uint8_t result, const std::wstring& serialNumber)
{
    if (result == ProtocolResult::RES_NO_RESPONSE)
        return NoAnswerReason(serialNumber);
    return CoProtocol::GetResultText(result);
}

}  // namespace logger_read_reason
