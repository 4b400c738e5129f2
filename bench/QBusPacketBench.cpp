// Speed of the QBus checksums, request builder and reply parser, and their heap use per packet.
#include "bench/AllocationCount.h"
#include "comm/CQBusQuery.h"
#include "comm/QBusChecksum.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// A 1024-byte memory read from a protocol-version-1 device, request and reply.
void PrepareRead(CQBusQuery& query, std::uint32_t kind)
{
    // PrepareRead runs on every iteration of BM_ReadExchange with the same query, so Reset comes
    // first, before the fields are set again.
    query.Reset();
    query.m_checksumKind = kind;
    query.m_protocolVersion = 1;
    query.m_request.m_address = 7;
    query.m_request.m_function = 0x12;
    query.m_request.m_memAddress = 0x1000;
    query.m_request.m_count = 128;
    query.m_request.m_type = 9;
}

std::vector<std::uint8_t> ReplyFrame()
{
    // The covered bytes echo the request: address 7, function 0x12, memory address 0x1000 as four
    // bytes low first (00 10 00 00), count 128 and type 9, then 1024 data bytes.
    std::vector<std::uint8_t> covered = {0x07, 0x12, 0x00, 0x10, 0x00, 0x00, 128, 9};
    for (int i = 0; i < 1024; ++i)
        covered.push_back(static_cast<std::uint8_t>(i));
    // The leading byte sits outside the checksum, which covers only the bytes after it.
    std::vector<std::uint8_t> frame = {0x50};
    frame.insert(frame.end(), covered.begin(), covered.end());
    // The CRC16 is seeded with 0xFFFF and appended high byte first, so the frame is 1 + 8 + 1024 +
    // 2 = 1035 bytes.
    const std::uint16_t crc = CalcCRC16(0xFFFF, covered);
    frame.push_back(static_cast<std::uint8_t>(crc >> 8));
    frame.push_back(static_cast<std::uint8_t>(crc));
    return frame;
}

void BM_CalcCRC16(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes(1024, 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcCRC16(0xFFFF, bytes));
    // Iterations times 1024 bytes let the library report a throughput.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_CalcCRC16);

void BM_CalcCRC8(benchmark::State& state)
{
    const std::vector<std::uint8_t> bytes(1024, 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcCRC8(0xFF, bytes));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_CalcCRC8);

// Builds a read request and parses its 1024-byte reply, byte by byte; "allocations" must stay 0.
void BM_ReadExchange(benchmark::State& state)
{
    const std::vector<std::uint8_t> reply = ReplyFrame();
    CQBusQuery query;
    std::size_t allocations = 0;
    for (auto _ : state) {
        const std::size_t before = AllocationCount();
        PrepareRead(query, 0);
        std::uint8_t byte = 0;
        // A return of 1 means another request byte follows; any other value ends the packet.
        while (query.BuildPacketByte(byte) == 1)
            benchmark::DoNotOptimize(byte);
        query.m_reply.SetReplyIdle();
        int result = 1;
        // Only the last byte's return is kept, and 2 counts as an accepted reply.
        for (const std::uint8_t received : reply)
            result = query.ParsePacketByte(received);
        if (result != 2)
            state.SkipWithError("reply not accepted");
        allocations += AllocationCount() - before;
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * reply.size()));
    // kAvgIterations divides the total by the iteration count, which gives allocations per
    // exchange.
    state.counters["allocations"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ReadExchange);

} // namespace
