// Base of a device protocol.
#include "comm/CoProtocol.h"

#include "comm/ProtocolResult.h"
#include "foundation/CLogger.h"

#include <algorithm>

using namespace ProtocolResult;

// Gives the base protocol its shared behaviour: fixed texts and groupings of the one-byte result
// codes, commands that only answer RES_UNKNOWN, and response-time and error-percentage statistics.
// The default constructor hands the id "UNDEFINED" to the protected one, which derived protocols
// call with their own id. UpdateResponseStats gathers the minimum, maximum, total and count of
// reply times, and PrintResponseStats turns them into report lines with an average. Each
// percentage getter divides one of the virtual error totals by the virtual query total through
// PercentOfQueries, so the figures come from the derived protocol's counters.
CoProtocol::CoProtocol()
    : CoProtocol("UNDEFINED")
{
}

CoProtocol::CoProtocol(std::string protocolId)
    : m_protocolId(std::move(protocolId))
{
}

std::wstring CoProtocol::GetResultText(std::uint8_t result)
{
    switch (result) {
    case RES_NO_DEVMAP:
        return L"No device map which is required";
    case RES_OK:
        return L"Request successful";
    case RES_CONTINUE:
        return L"Success. Expected to be continued";
    case RES_NOT_SUPPORTED:
        return L"Requested function is not supported by the device";
    case RES_BAD_PARAMS:
        return L"Invalid request parameters";
    case RES_NO_GSM:
        return L"No GSM connection";
    case RES_UNKNOWN:
        return L"Result is unknown";
    case RES_ERROR:
        return L"Error without details";
    case RES_BAD_VARIABLE:
        return L"Incorrect variable address or variable is absent";
    case RES_BAD_ADDRESS:
        return L"Incorrect device address";
    case RES_DEVMAP_ERROR:
        return L"Error while selecting device map";
    case RES_RX_CHECKSUM:
        return L"Incorrect checksum of the received packet";
    case RES_TX_CHECKSUM:
        return L"Incorrect checksum of the sent packet";
    case RES_BAD_FORMAT:
        return L"The received packet does not match the expected format";
    case RES_NO_DEVMAPPER:
        return L"Devmapper is not set";
    case RES_DEAD_DEVICE:
        return L"Query was canceled, as the device is in the deads list";
    case RES_NO_RESPONSE:
        return L"No response";
    default:
        return L"Result code is undefined";
    }
}

bool CoProtocol::IsSuccess(std::uint8_t result)
{
    return result == RES_OK || result == RES_CONTINUE;
}

bool CoProtocol::IsFailure(std::uint8_t result)
{
    // Every other code is a failure, including RES_UNKNOWN and codes with no text.
    return !IsSuccess(result);
}

bool CoProtocol::IsDeviceResult(std::uint8_t result)
{
    // False for RES_NO_DEVMAP, RES_BAD_PARAMS, RES_UNKNOWN, RES_ERROR, RES_BAD_VARIABLE,
    // RES_BAD_ADDRESS, RES_NO_DEVMAPPER, RES_DEAD_DEVICE and any undefined code.
    switch (result) {
    case RES_OK:
    case RES_CONTINUE:
    case RES_NOT_SUPPORTED:
    case RES_NO_GSM:
    case RES_DEVMAP_ERROR:
    case RES_RX_CHECKSUM:
    case RES_TX_CHECKSUM:
    case RES_BAD_FORMAT:
    case RES_NO_RESPONSE:
        return true;
    default:
        return false;
    }
}

// The base keeps no counters, so it writes nothing even when given a logger.
void CoProtocol::PrintStatistics(int, CLogger*)
{
}

std::uint8_t CoProtocol::Read(const CParameterMap&, std::span<std::uint8_t>)
{
    return RES_UNKNOWN;
}

std::uint8_t CoProtocol::Write(const CParameterMap&, std::span<const std::uint8_t>)
{
    return RES_UNKNOWN;
}

std::uint8_t CoProtocol::DownloadArchive(const CParameterMap&, CDevArchRecordList&, CDevArchReaderBase*)
{
    return RES_UNKNOWN;
}

void CoProtocol::UpdateResponseStats(std::uint32_t milliseconds)
{
    // The minimum starts at 999999, so the first sample replaces it. Replies of 40 ms and then 25
    // ms leave minimum 25, maximum 40, total 65 and count 2.
    m_maxResponseMs = std::max(m_maxResponseMs, milliseconds);
    m_minResponseMs = std::min(m_minResponseMs, milliseconds);
    m_totalResponseMs += milliseconds;
    ++m_responseCount;
}

void CoProtocol::PrintResponseStats(int level, CLogger* logger) const
{
    if (logger == nullptr)
        return;
    // Integer division truncates, so a total of 65 over 2 replies prints 32. A zero count prints 0
    // instead of dividing by zero, while the minimum still prints 999999.
    const std::uint64_t average = m_responseCount == 0 ? 0 : m_totalResponseMs / m_responseCount;
    logger->Log(level, L"RESPONSE TIME");
    logger->Log(level, L"  - minimum: " + std::to_wstring(m_minResponseMs) + L" (ms)");
    logger->Log(level, L"  - maximum: " + std::to_wstring(m_maxResponseMs) + L" (ms)");
    logger->Log(level, L"  - average: " + std::to_wstring(average) + L" (ms)");
}

double CoProtocol::PercentOfQueries(std::uint64_t count) const
{
    const std::uint64_t queries = GetTotalQueryCount();
    // For example, 3 errors in 200 queries gives 1.5. With the base's query total of 0, every
    // percentage is 0.0.
    return queries == 0 ? 0.0 : static_cast<double>(count) / static_cast<double>(queries) * 100.0;
}

double CoProtocol::GetErrorPercent() const
{
    return PercentOfQueries(GetTotalErrorCount());
}

double CoProtocol::GetPacketFormatErrorPercent() const
{
    return PercentOfQueries(GetTotalPacketFormatErrors());
}

double CoProtocol::GetChecksumErrorPercent() const
{
    return PercentOfQueries(GetTotalChecksumErrors());
}

double CoProtocol::GetOtherErrorPercent() const
{
    return PercentOfQueries(GetTotalOtherErrors());
}

double CoProtocol::GetNoResponseErrorPercent() const
{
    return PercentOfQueries(GetTotalNoResponseErrors());
}
