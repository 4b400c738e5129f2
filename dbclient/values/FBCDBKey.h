// A row's database key (RDB$DB_KEY) as raw bytes.
#pragma once

#include <string>

namespace FBC {

// Plain value without locks; empty until a key is set.
class DBKey
{
public:
    // Throws FBC::LogicException for a null pointer or a size that is not a positive multiple of 8;
    // the old key stays then.
    void SetKey(const void* key, int size);

    // Throws FBC::LogicException when no key is set, for a null buffer, or when `size` differs from the
    // key's size; nothing is copied then.
    void GetKey(void* buffer, int size) const;

private:
    std::string m_key;
};

}
