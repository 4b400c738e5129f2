// Which logical parameter each logging point of an archive maps to, remembered for one save run.
#pragma once

#include "database/CDBDevLogicDescr.h"
#include "devices/CPointCacheKey.h"

#include <cstddef>
#include <unordered_map>

// An empty answer (ID 0) is cached too, so a point without a parameter is searched for once only.
// Used by one thread.
class CPointCache
{
public:
    static constexpr std::size_t kBuckets = 17;

    CPointCache() : m_map(kBuckets) {}

    // The cached answer for `key`; false, with `value` untouched, when the key was never stored.
    bool Lookup(const CPointCacheKey& key, CDBDevLogicDescr& value) const;
    // Stores or replaces the answer for `key`.
    void SetAt(const CPointCacheKey& key, const CDBDevLogicDescr& value);
    void RemoveAll() { m_map.clear(); }
    std::size_t GetCount() const { return m_map.size(); }

private:
    struct KeyHash
    {
        std::size_t operator()(const CPointCacheKey& key) const { return key.Hash(); }
    };

    std::unordered_map<CPointCacheKey, CDBDevLogicDescr, KeyHash> m_map;
};
