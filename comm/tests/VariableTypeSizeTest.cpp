/*
 * Checks the byte size given for all 256 type codes: 0 for code 7 and for every code from 10 up.
 */
#include "comm/VariableTypeSize.h"

#include <gtest/gtest.h>

TEST(GetVariableTypeSize, EveryCode)
{
    const std::uint32_t expected[] = {1, 1, 2, 2, 4, 4, 4, 0, 6, 8};
    for (int code = 0; code < 256; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(GetVariableTypeSize(static_cast<std::uint8_t>(code)), code < 10 ? expected[code] : 0u);
    }
}
