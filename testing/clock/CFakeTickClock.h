// A tick clock for tests: sleeping only advances the count.
#pragma once

#include "comm/CTickClock.h"

#include <cstdint>
#include <functional>

// Starts where the test says; Sleep adds to the count at once and then calls the sleep hook, through
// which a fake line delivers what became due. Used by one thread.
class CFakeTickClock : public CTickClock
{
public:
    explicit CFakeTickClock(std::uint32_t start = 0) : m_now(start) {}

    std::uint32_t Now() override { return m_now; }
    void Sleep(std::uint32_t ms) override
    {
        m_now += ms;
        m_sleptMs += ms;
        if (m_onSleep)
            m_onSleep();
    }

    void Advance(std::uint32_t ms) { m_now += ms; }
    void Set(std::uint32_t now) { m_now = now; }
    // Total of every Sleep so far.
    std::uint64_t SleptMs() const { return m_sleptMs; }
    void SetSleepHook(std::function<void()> hook) { m_onSleep = std::move(hook); }

private:
    std::uint32_t m_now;
    std::uint64_t m_sleptMs = 0;
    std::function<void()> m_onSleep;
};
