// Speed of the buffered serial port's receive path, and its heap use per reply.
#include "bench/AllocationCount.h"
#include "comm/CoSerialPort.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// A reply of `range(0)` bytes arriving in 64-byte reads, then taken out by the reader: the rings wrap
// as the run goes on. Reported: allocations per reply (the goal is none).
void ReceiveAndRead(benchmark::State& state)
{
    const auto size = static_cast<std::uint32_t>(state.range(0));
    std::vector<std::uint8_t> reply(size);
    for (std::uint32_t i = 0; i < size; ++i)
        reply[i] = static_cast<std::uint8_t>(i % 255 + 1);
    std::vector<std::uint8_t> buffer(size);
    CoSerialPort port;

    const std::size_t before = AllocationCount();
    for (auto _ : state) {
        for (std::uint32_t at = 0; at < size; at += 64)
            port.OnRxData(reply.data() + at, std::min<std::uint32_t>(64, size - at));
        benchmark::DoNotOptimize(port.GetRx(buffer.data(), size));
    }
    state.counters["allocations_per_reply"] =
        benchmark::Counter(static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * size);
}

}  // namespace

BENCHMARK(ReceiveAndRead)->Arg(37)->Arg(1024)->Arg(8192);
