// The element sizes of the device-map type codes; 0 for a code that has none.
#include "comm/VariableTypeSize.h"

std::uint32_t GetVariableTypeSize(std::uint8_t typeCode)
{
    switch (typeCode) {
    case 0: case 1: return 1;
    case 2: case 3: return 2;
    case 4: case 5: case 6: return 4;
    case 8: return 6;
    case 9: return 8;
    default: return 0;
    }
}
