// Base of a device protocol: its connection, time-outs, response statistics and command interface.
#pragma once

#include "foundation/CLoggable.h"

#include <cstdint>
#include <ctime>
#include <span>
#include <string>

class CoConnection;
class CParameterMap;
class CDevArchRecordList;
class CDevArchReaderBase;
class CLogger;

// A protocol talks through a connection that its owner sets and keeps; it never owns it. Every
// command returns a one-byte result code (ProtocolResult.h) and never throws; the base class's
// commands return RES_UNKNOWN. Belongs to the one worker thread that owns it; no locks.
class CoProtocol : public CLoggable
{
public:
    static constexpr std::uint32_t kDefaultDrainWaitMs = 300;
    static constexpr std::uint32_t kDefaultReplyTimeoutMs = 1000;
    static constexpr std::uint32_t kDefaultLongReplyTimeoutMs = 1000;

    CoProtocol();
    ~CoProtocol() override = default;

    // The id by which a parameter map's "PROTOCOL" selects this protocol.
    std::string GetProtocolName() const { return m_protocolId; }

    // The fixed text of a result code; "Result code is undefined" for a code without one.
    // Safe from any thread.
    static std::wstring GetResultText(std::uint8_t result);
    // True for RES_OK and RES_CONTINUE only.
    static bool IsSuccess(std::uint8_t result);
    static bool IsFailure(std::uint8_t result);
    // Whether the code reports something the device did or sent (rather than a local fault).
    static bool IsDeviceResult(std::uint8_t result);

    // Totals over all devices; 0 in the base.
    virtual std::uint64_t GetTotalQueryCount() const { return 0; }
    virtual std::uint64_t GetTotalErrorCount() const { return 0; }
    virtual std::uint64_t GetTotalPacketFormatErrors() const { return 0; }
    virtual std::uint64_t GetTotalChecksumErrors() const { return 0; }
    virtual std::uint64_t GetTotalOtherErrors() const { return 0; }
    virtual std::uint64_t GetTotalNoResponseErrors() const { return 0; }

    // Counters of the device a parameter map names; -1 when the map names another protocol or
    // no valid device; 0 in the base.
    virtual std::int64_t GetDeviceQueryCount(const CParameterMap&) const { return 0; }
    virtual std::int64_t GetDeviceErrorCount(const CParameterMap&) const { return 0; }
    virtual std::int64_t GetDevicePacketFormatErrors(const CParameterMap&) const { return 0; }
    virtual std::int64_t GetDeviceChecksumErrors(const CParameterMap&) const { return 0; }
    virtual std::int64_t GetDeviceNoResponseErrors(const CParameterMap&) const { return 0; }

    // Writes the protocol's statistics report to the logger at the level; nothing when the logger
    // is null, and nothing at all in the base.
    virtual void PrintStatistics(int level, CLogger* logger);

    virtual void SetConnection(CoConnection* connection) { m_connection = connection; }
    virtual CoConnection* GetConnection() const { return m_connection; }

    // Commands described by a parameter map. Read fills at most buffer.size() bytes.
    virtual std::uint8_t Read(const CParameterMap& parameters, std::span<std::uint8_t> buffer);
    virtual std::uint8_t Write(const CParameterMap& parameters, std::span<const std::uint8_t> data);
    virtual std::uint8_t DownloadArchive(const CParameterMap& parameters, CDevArchRecordList& records,
                                         CDevArchReaderBase* reader);

    // How long stray bytes are awaited before each request; owners of the protocol set it.
    std::uint32_t GetDrainWaitMs() const { return m_drainWaitMs; }
    void SetDrainWaitMs(std::uint32_t drainWaitMs) { m_drainWaitMs = drainWaitMs; }
    // The whole time allowed for one reply.
    std::uint32_t GetReplyTimeout() const { return m_replyTimeoutMs; }
    void SetReplyTimeout(std::uint32_t replyTimeoutMs) { m_replyTimeoutMs = replyTimeoutMs; }
    // The reply time-out while further packets of one request are awaited.
    std::uint32_t GetLongReplyTimeout() const { return m_longReplyTimeoutMs; }
    // Seconds since the epoch when the protocol was made: the base of its working time.
    std::int64_t GetStartTime() const { return m_startTime; }

    // One complete reply took `milliseconds` from the start of waiting to its last byte.
    void UpdateResponseStats(std::uint32_t milliseconds);
    // "RESPONSE TIME" and the minimum, maximum and average lines; nothing when the logger is null.
    void PrintResponseStats(int level, CLogger* logger) const;

    std::uint32_t GetMinResponseMs() const { return m_minResponseMs; }
    std::uint32_t GetMaxResponseMs() const { return m_maxResponseMs; }
    std::uint64_t GetTotalResponseMs() const { return m_totalResponseMs; }
    std::uint32_t GetResponseCount() const { return m_responseCount; }

    // The error totals as percentages of the total query count; 0 while nothing was queried.
    double GetErrorPercent() const;
    double GetPacketFormatErrorPercent() const;
    double GetChecksumErrorPercent() const;
    double GetOtherErrorPercent() const;
    double GetNoResponseErrorPercent() const;

protected:
    explicit CoProtocol(std::string protocolId);

private:
    double PercentOfQueries(std::uint64_t count) const;

    std::string m_protocolId;
    CoConnection* m_connection = nullptr;
    std::uint32_t m_drainWaitMs = kDefaultDrainWaitMs;
    std::uint32_t m_replyTimeoutMs = kDefaultReplyTimeoutMs;
    std::uint32_t m_longReplyTimeoutMs = kDefaultLongReplyTimeoutMs;
    std::int64_t m_startTime = static_cast<std::int64_t>(std::time(nullptr));
    std::uint32_t m_minResponseMs = 999999;
    std::uint32_t m_maxResponseMs = 0;
    std::uint64_t m_totalResponseMs = 0;
    std::uint32_t m_responseCount = 0;
};
