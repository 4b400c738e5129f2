// The protocol base: result texts and classes, response statistics and the base commands.
#include "comm/CoProtocol.h"

#include "comm/CParameterMap.h"
#include "comm/ProtocolResult.h"
#include "foundation/CLogger.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Each of the 256 codes is checked; codes missing from the table must give the generic undefined
// text.
TEST(CoProtocolTest, EveryResultCodeHasItsText)
{
    const std::map<int, std::wstring> texts = {
        {0, L"No device map which is required"},
        {1, L"Request successful"},
        {2, L"Success. Expected to be continued"},
        {3, L"Requested function is not supported by the device"},
        {4, L"Invalid request parameters"},
        {5, L"No GSM connection"},
        {225, L"Result is unknown"},
        {226, L"Error without details"},
        {247, L"Incorrect variable address or variable is absent"},
        {248, L"Incorrect device address"},
        {249, L"Error while selecting device map"},
        {250, L"Incorrect checksum of the received packet"},
        {251, L"Incorrect checksum of the sent packet"},
        {252, L"The received packet does not match the expected format"},
        {253, L"Devmapper is not set"},
        {254, L"Query was canceled, as the device is in the deads list"},
        {255, L"No response"},
    };
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto known = texts.find(code);
        EXPECT_EQ(CoProtocol::GetResultText(static_cast<std::uint8_t>(code)),
                  known != texts.end() ? known->second : L"Result code is undefined");
    }
}

// Only codes 1 and 2 count as success and every other code, 0 included, as failure; the device set
// lists codes classed as device results, which holds both success and failure codes.
TEST(CoProtocolTest, ResultClasses)
{
    const std::set<int> device = {1, 2, 3, 5, 249, 250, 251, 252, 255};
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        const auto result = static_cast<std::uint8_t>(code);
        const bool success = code == 1 || code == 2;
        EXPECT_EQ(CoProtocol::IsSuccess(result), success);
        EXPECT_EQ(CoProtocol::IsFailure(result), !success);
        EXPECT_EQ(CoProtocol::IsDeviceResult(result), device.count(code) == 1);
    }
}

// A logger whose texts are kept, without their time prefix.
struct CapturedLog {
    CLogger logger;
    std::vector<std::wstring> lines;

    // Level words are turned off, and each logged text is cut after the first "] ", which ends the
    // time prefix; a text without it is kept whole.
    CapturedLog()
    {
        logger.SetLevelWords(false);
        logger.SetCallback([this](std::wstring text) {
            const auto end = text.find(L"] ");
            lines.push_back(text.substr(end == std::wstring::npos ? 0 : end + 2));
        });
    }
};

// Before any response is recorded, the minimum starts at 999999 and the maximum and average at 0.
// After 40, 10 and 25 ms the minimum is 10, the maximum 40 and the average (40 + 10 + 25) / 3 =
// 25. The last call checks that a null logger is accepted.
TEST(CoProtocolTest, ResponseStatisticsReport)
{
    CoProtocol protocol;
    CapturedLog log;
    protocol.PrintResponseStats(0, &log.logger);
    const std::vector<std::wstring> fresh = {L"RESPONSE TIME\n", L"  - minimum: 999999 (ms)\n",
                                             L"  - maximum: 0 (ms)\n", L"  - average: 0 (ms)\n"};
    EXPECT_EQ(log.lines, fresh);

    for (const std::uint32_t ms : {40u, 10u, 25u})
        protocol.UpdateResponseStats(ms);
    log.lines.clear();
    protocol.PrintResponseStats(0, &log.logger);
    const std::vector<std::wstring> measured = {L"RESPONSE TIME\n", L"  - minimum: 10 (ms)\n",
                                                L"  - maximum: 40 (ms)\n", L"  - average: 25 (ms)\n"};
    EXPECT_EQ(log.lines, measured);

    protocol.PrintResponseStats(0, nullptr);
}

// Two responses of 0xFFFFFFFF ms sum past 32 bits, so the total must be kept in 64 bits to equal 2
// × 0xFFFFFFFF.
TEST(CoProtocolTest, TotalResponseTimeDoesNotWrap)
{
    CoProtocol protocol;
    protocol.UpdateResponseStats(0xFFFFFFFFu);
    protocol.UpdateResponseStats(0xFFFFFFFFu);
    EXPECT_EQ(protocol.GetTotalResponseMs(), 2ull * 0xFFFFFFFFu);
}

// The base class has no protocol of its own: its name is UNDEFINED, Read and Write answer
// RES_UNKNOWN, and with no queries the error percentage is 0.
TEST(CoProtocolTest, BaseCommandsAnswerUnknown)
{
    CoProtocol protocol;
    CParameterMap map;
    std::uint8_t buffer[4] = {};
    EXPECT_EQ(protocol.GetProtocolName(), "UNDEFINED");
    EXPECT_EQ(protocol.Read(map, buffer), ProtocolResult::RES_UNKNOWN);
    EXPECT_EQ(protocol.Write(map, buffer), ProtocolResult::RES_UNKNOWN);
    EXPECT_EQ(protocol.GetErrorPercent(), 0.0);
}

// A protocol with fixed totals, for the percentages.
class CountingProtocol : public CoProtocol
{
public:
    std::uint64_t GetTotalQueryCount() const override { return 8; }
    std::uint64_t GetTotalErrorCount() const override { return 6; }
    std::uint64_t GetTotalPacketFormatErrors() const override { return 1; }
    std::uint64_t GetTotalChecksumErrors() const override { return 2; }
    std::uint64_t GetTotalOtherErrors() const override { return 0; }
    std::uint64_t GetTotalNoResponseErrors() const override { return 3; }
};

// Each percentage is a count divided by the 8 queries, times 100: 6 errors give 75, 1 format error
// 12.5, 2 checksum errors 25, 0 other errors 0 and 3 without response 37.5.
TEST(CoProtocolTest, ErrorPercentagesOfQueries)
{
    const CountingProtocol protocol;
    EXPECT_DOUBLE_EQ(protocol.GetErrorPercent(), 75.0);
    EXPECT_DOUBLE_EQ(protocol.GetPacketFormatErrorPercent(), 12.5);
    EXPECT_DOUBLE_EQ(protocol.GetChecksumErrorPercent(), 25.0);
    EXPECT_DOUBLE_EQ(protocol.GetOtherErrorPercent(), 0.0);
    EXPECT_DOUBLE_EQ(protocol.GetNoResponseErrorPercent(), 37.5);
}

} // namespace
