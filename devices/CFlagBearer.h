// A scope guard that holds somebody's flag at 1 while it lives.
#pragma once

#include <atomic>
#include <cstdint>

// Made on the stack around a long command (the logger search); the flag is 1 from construction until the
// guard is destroyed, also when an exception leaves the scope. The flag belongs to the caller and must
// outlive the guard; other threads may read it.
class CFlagBearer
{
public:
    explicit CFlagBearer(std::atomic<std::int32_t>* flag);
    virtual ~CFlagBearer();

    CFlagBearer(const CFlagBearer&) = delete;
    CFlagBearer& operator=(const CFlagBearer&) = delete;

private:
    std::atomic<std::int32_t>* m_flag;
};
