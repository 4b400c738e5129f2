// Digests of the RFC 1321 suite, of the padding boundaries and of a code page 1251 password.
#include "foundation/MD5Tool.h"

#include "foundation/CharacterSetConvertTool.h"

#include <gtest/gtest.h>

TEST(MD5Tool, GivesKnownDigests)
{
    struct Case { std::string text; const char* digest; };
    const Case cases[] = {
        // RFC 1321 test suite
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
        // padding boundaries: the length still fits the last block at 55 bytes, not at 56; 64 is a whole block
        {std::string(55, 'a'), "ef1772b6dff9a122358552954ad0df65"},
        {std::string(56, 'a'), "3b0c8ac703f828b04c6c197006d17218"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a"},
        {std::string(63, 'a'), "b06521f39153d618550606be297466d5"},
        {std::string(64, 'a'), "014842d480b571495a4a0363793f7367"},
        {std::string(65, 'a'), "c743a45e0d2e6a95cb859adae0248435"},
        // the bytes of the text, not a C string
        {std::string("a\0b", 3), "70350f6027bce3713f6b76473084309b"},
        {std::string(1000000, 'a'), "7707d6ae4e027c70eea2a935c2296f21"},
    };
    const auto tool = MD5Tool::Create();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 70));
        EXPECT_EQ(tool->GetHexDigest(c.text), c.digest);
    }
}

TEST(MD5Tool, CyrillicPasswordIsDigestedAsItsCodePageBytes)
{
    const std::string password = CharacterSetConvertTool::ToMultiByte(L"\u041F\u0430\u0440\u043E\u043B\u044C");
    ASSERT_EQ(password, "\xCF\xE0\xF0\xEE\xEB\xFC");
    EXPECT_EQ(MD5Tool::Create()->GetHexDigest(password), "08f8e03bd59a7c67dc44028b3e073d5e");
}
