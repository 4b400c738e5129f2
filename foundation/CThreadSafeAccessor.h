// Scope lock over a shared object's re-entrant critical section.
#pragma once

#include <mutex>

// Made as a local at the top of an operation; the same thread may take the section again inside it.
class CThreadSafeAccessor
{
public:
    explicit CThreadSafeAccessor(std::recursive_mutex& section)
        : m_section(section)
    {
        m_section.lock();
    }
    ~CThreadSafeAccessor() { m_section.unlock(); }
    CThreadSafeAccessor(const CThreadSafeAccessor&) = delete;
    CThreadSafeAccessor& operator=(const CThreadSafeAccessor&) = delete;

private:
    std::recursive_mutex& m_section;
};
