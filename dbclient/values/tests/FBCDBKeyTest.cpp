/*
 * Tests that a DBKey returns exactly the bytes it was given and that each bad argument is refused
 * with the exact composed exception text. Failures are captured as context plus full text, so one
 * string comparison checks both. The refusal cases run against a key that already holds eight
 * bytes, which is then read back to show none of them changed it.
 */
#include "dbclient/values/FBCDBKey.h"
#include "dbclient/values/FBCLogicException.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>
#include <string>

namespace {

std::string FailureText(const std::function<void()>& action)
{
    try {
        action();
    } catch (const FBC::LogicException& e) {
        // Only FBC::LogicException is caught; any other exception escapes and fails the test.
        return std::string(e.Context()) + " | " + e.what();
    }
    return "no exception";
}

std::string Expected(const char* context, const char* message)
{
    // Rebuilds ExceptionBase::Compose's layout, so a change there breaks every case here.
    return std::string(context) + " | *** FBC::LogicException ***\nContext: " + context + "\nMessage: " + message + "\n\n";
}

}

TEST(FBCDBKey, KeyRoundTripsThroughAMatchingBuffer)
{
    // A zero and a 255 show the key is kept as raw bytes, not as a terminated string.
    const std::array<unsigned char, 16> bytes{1, 2, 3, 0, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 255};
    FBC::DBKey key;
    key.SetKey(bytes.data(), 16);
    std::array<unsigned char, 16> out{};
    key.GetKey(out.data(), 16);
    EXPECT_EQ(out, bytes);
}

TEST(FBCDBKey, BadArgumentsAreRefusedAndKeepTheOldKey)
{
    const unsigned char old[8] = {8, 7, 6, 5, 4, 3, 2, 1};
    const unsigned char other[24] = {};
    FBC::DBKey key;
    key.SetKey(old, 8);

    struct Case
    {
        const char* name;
        std::function<void()> action;
        std::string expected;
    };
    unsigned char buffer[16] = {};
    const Case cases[] = {
        {"null key", [&] { key.SetKey(nullptr, 8); }, Expected("FBC::DBKey::SetKey", "Null DBKey reference detected.")},
        {"12 bytes", [&] { key.SetKey(other, 12); }, Expected("FBC::DBKey::SetKey", "Invalid DBKey size.")},
        {"no bytes", [&] { key.SetKey(other, 0); }, Expected("FBC::DBKey::SetKey", "Invalid DBKey size.")},
        {"negative size", [&] { key.SetKey(other, -8); }, Expected("FBC::DBKey::SetKey", "Invalid DBKey size.")},
        {"null buffer", [&] { key.GetKey(nullptr, 8); }, Expected("FBC::DBKey::GetKey", "Null DBKey reference detected.")},
        {"larger buffer", [&] { key.GetKey(buffer, 16); }, Expected("FBC::DBKey::GetKey", "Incompatible DBKey size detected.")},
        {"negative buffer size", [&] { key.GetKey(buffer, -8); },
         Expected("FBC::DBKey::GetKey", "Incompatible DBKey size detected.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FailureText(c.action), c.expected);
    }
    unsigned char out[8] = {};
    key.GetKey(out, 8);
    EXPECT_EQ(0, std::memcmp(out, old, 8));
    // The refused 16-byte read left the buffer untouched.
    EXPECT_EQ(buffer[0], 0);
}

TEST(FBCDBKey, EmptyKeyCannotBeRead)
{
    FBC::DBKey key;
    unsigned char out[8] = {};
    // A fresh key is empty, so reading fails before the buffer or the size is looked at.
    EXPECT_EQ(FailureText([&] { key.GetKey(out, 8); }), Expected("FBC::DBKey::GetKey", "DBKey not assigned."));
}
