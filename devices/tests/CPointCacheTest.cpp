/*
 * Checks the point cache. Its key hashes to the channel plus sixteen times the address, in
 * wrapping 32-bit unsigned arithmetic. The cache keeps keys whose hashes collide as separate
 * entries, replaces the value on a repeated key and empties on RemoveAll.
 */
#include "devices/CPointCache.h"

#include <gtest/gtest.h>

namespace {

TEST(CPointCacheKey, HashIsChannelPlusSixteenTimesAddressWrapping)
{
    EXPECT_EQ(CPointCacheKey().Hash(), 0u);
    EXPECT_EQ(CPointCacheKey(0x10, 2).Hash(), 0x102u);
    // -1 times 16 plus 3 is -13, which as an unsigned 32-bit value is 0xFFFFFFF3.
    EXPECT_EQ(CPointCacheKey(-1, 3).Hash(), 0xFFFFFFF3u);
    // 0x7FFFFFFF times 16 wraps to 0xFFFFFFF0, and adding 255 wraps again to 0xEF.
    EXPECT_EQ(CPointCacheKey(0x7FFFFFFF, 255).Hash(), 0xEFu);
}

TEST(CPointCache, KeysWithTheSameHashStayApart)
{
    // (1, 0) and (0, 16) share the hash 16; (2, 0) lands in another bucket only by its hash.
    CPointCache cache;
    const CDBDevLogicDescr first(7, 1, 2, 0, L"T1", 1, 1);
    const CDBDevLogicDescr second(8, 1, 3, 0, L"T2", 1, 1);
    cache.SetAt(CPointCacheKey(1, 0), first);
    cache.SetAt(CPointCacheKey(0, 16), second);
    cache.SetAt(CPointCacheKey(2, 0), CDBDevLogicDescr());
    EXPECT_EQ(cache.GetCount(), 3u);

    CDBDevLogicDescr value;
    ASSERT_TRUE(cache.Lookup(CPointCacheKey(1, 0), value));
    EXPECT_EQ(value.m_id, 7);
    ASSERT_TRUE(cache.Lookup(CPointCacheKey(0, 16), value));
    EXPECT_EQ(value.m_id, 8);
    ASSERT_TRUE(cache.Lookup(CPointCacheKey(2, 0), value));
    EXPECT_EQ(value.m_id, 0);

    value = first;
    // A failed lookup leaves the output untouched, so the value copied from first still reads 7.
    EXPECT_FALSE(cache.Lookup(CPointCacheKey(1, 1), value));
    EXPECT_EQ(value.m_id, 7);

    // SetAt on a key already present replaces its value without adding an entry, so the count
    // stays 3.
    cache.SetAt(CPointCacheKey(1, 0), second);
    ASSERT_TRUE(cache.Lookup(CPointCacheKey(1, 0), value));
    EXPECT_EQ(value.m_id, 8);
    EXPECT_EQ(cache.GetCount(), 3u);

    cache.RemoveAll();
    EXPECT_EQ(cache.GetCount(), 0u);
    EXPECT_FALSE(cache.Lookup(CPointCacheKey(1, 0), value));
}

}  // namespace
