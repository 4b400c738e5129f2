// The MD5 digest (RFC 1321) of a password, as stored and compared by the user administration.
#pragma once

#include <memory>
#include <string>

// Stateless: every call computes its digest in locals and wipes them, so any thread may use it.
class MD5Tool
{
public:
    static std::unique_ptr<MD5Tool> Create();

    // 32 lower-case hex digits of the digest of the bytes of `text` (code page 1251 for a password);
    // the empty text has a digest as well.
    std::string GetHexDigest(const std::string& text) const;
};
