// Setting and copying out a database key, its size checked.
#include "dbclient/values/FBCDBKey.h"

#include "dbclient/values/LogicExceptionImpl.h"

#include <cstring>

namespace FBC {

void DBKey::SetKey(const void* key, int size)
{
    if (key == nullptr)
        throw fbc_internals::LogicExceptionImpl("FBC::DBKey::SetKey", "Null DBKey reference detected.");
    // A size below 1 is refused before the modulo, so 0 and -8 fail alongside 12; only 8, 16, 24
    // and so on pass.
    if (size < 1 || size % 8 != 0)
        throw fbc_internals::LogicExceptionImpl("FBC::DBKey::SetKey", "Invalid DBKey size.");
    // The byte count is given explicitly, so zero bytes inside the key are kept.
    m_key.assign(static_cast<const char*>(key), static_cast<std::size_t>(size));
}

void DBKey::GetKey(void* buffer, int size) const
{
    // An empty key can only mean none was set, since SetKey never stores zero bytes.
    if (m_key.empty())
        throw fbc_internals::LogicExceptionImpl("FBC::DBKey::GetKey", "DBKey not assigned.");
    if (buffer == nullptr)
        throw fbc_internals::LogicExceptionImpl("FBC::DBKey::GetKey", "Null DBKey reference detected.");
    if (size < 0 || static_cast<std::size_t>(size) != m_key.size())
        throw fbc_internals::LogicExceptionImpl("FBC::DBKey::GetKey", "Incompatible DBKey size detected.");
    std::memcpy(buffer, m_key.data(), m_key.size());
}

}
