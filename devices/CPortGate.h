// Turns for the serial ports among the exchange tools of the process.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

// A tool enters a port's gate before it opens the port and leaves it after closing, so a second tool that
// needs the same port waits for its turn instead of failing on a port held open by the first one. Ports
// are named by their device path. Any thread may call any member.
class CPortGate
{
public:
    // The gate every exchange tool of the process uses.
    static CPortGate& Process();

    CPortGate() = default;
    CPortGate(const CPortGate&) = delete;
    CPortGate& operator=(const CPortGate&) = delete;

    // Blocks until nobody holds the port, then holds it. While it waits it asks `keepWaiting` now and then
    // (and whenever a port is left) and returns false, holding nothing, once that answers false.
    bool Enter(const std::wstring& port, const std::function<bool()>& keepWaiting);
    // Lets the next waiter have the port; nothing when the port is not held.
    void Leave(const std::wstring& port);

    bool IsHeld(const std::wstring& port) const;
    // Callers blocked in Enter for the port right now.
    std::size_t WaitingCount(const std::wstring& port) const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_left;
    std::set<std::wstring> m_held;
    std::map<std::wstring, std::size_t> m_waiting;
};
