// Numbers as text with '.' as the decimal separator, whatever the process locale says.
#pragma once

#include <string>

// printf's "%g" as the C locale gives it: six significant digits, trailing zeros dropped.
std::wstring FormatG(double value);
