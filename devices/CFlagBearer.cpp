// Setting the flag to 1 on construction and back to 0 on destruction.
#include "devices/CFlagBearer.h"

CFlagBearer::CFlagBearer(std::atomic<std::int32_t>* flag)
    : m_flag(flag)
{
    *m_flag = 1;
}

CFlagBearer::~CFlagBearer()
{
    *m_flag = 0;
}
