// The system tick clock.
#include "comm/CTickClock.h"

#include <chrono>
#include <thread>

namespace {

class CSystemTickClock final : public CTickClock
{
public:
    std::uint32_t Now() override
    {
        const auto sinceStart = std::chrono::steady_clock::now().time_since_epoch();
        // Cut to 32 bits, so the count wraps about every 49.7 days; only differences are
        // meaningful.
        return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceStart).count());
    }

    void Sleep(std::uint32_t ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
};

}

CTickClock& CTickClock::System()
{
    // Built on the first call and shared by all callers afterwards; C++ makes that first
    // construction thread-safe.
    static CSystemTickClock clock;
    return clock;
}
