// Taking and giving back a port's turn: a waiter blocks until the port is free or it is told to stop waiting.
#include "devices/CPortGate.h"

#include <chrono>

namespace {

// How often a waiter asks whether it should go on waiting: a stop request does not wake the gate.
constexpr std::chrono::milliseconds kStopCheckInterval{100};

}

CPortGate& CPortGate::Process()
{
    static CPortGate gate;
    return gate;
}

bool CPortGate::Enter(const std::wstring& port, const std::function<bool()>& keepWaiting)
{
    std::unique_lock lock(m_mutex);
    if (m_held.count(port) != 0) {
        ++m_waiting[port];
        while (m_held.count(port) != 0 && keepWaiting())
            m_left.wait_for(lock, kStopCheckInterval);
        if (--m_waiting[port] == 0)
            m_waiting.erase(port);
        if (m_held.count(port) != 0)
            return false;
    }
    m_held.insert(port);
    return true;
}

void CPortGate::Leave(const std::wstring& port)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_held.erase(port) == 0)
            return;
    }
    m_left.notify_all();
}

bool CPortGate::IsHeld(const std::wstring& port) const
{
    std::lock_guard lock(m_mutex);
    return m_held.count(port) != 0;
}

std::size_t CPortGate::WaitingCount(const std::wstring& port) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_waiting.find(port);
    return found != m_waiting.end() ? found->second : 0;
}
