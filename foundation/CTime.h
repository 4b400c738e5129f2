// The program's clock value.
#pragma once

#include <cstdint>

// Seconds since 1 January 1970 UTC; 0 stands for "no time".
using CTime = std::int64_t;
