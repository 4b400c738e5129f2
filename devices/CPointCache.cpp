// Looking up and storing a logging point's logical parameter.
#include "devices/CPointCache.h"

bool CPointCache::Lookup(const CPointCacheKey& key, CDBDevLogicDescr& value) const
{
    const auto found = m_map.find(key);
    if (found == m_map.end())
        return false;
    value = found->second;
    return true;
}

void CPointCache::SetAt(const CPointCacheKey& key, const CDBDevLogicDescr& value)
{
    m_map.insert_or_assign(key, value);
}
