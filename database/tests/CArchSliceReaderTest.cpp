// Tests of the archive slices read ahead on worker threads, on the embedded engine.
#include "database/CArchSliceReader.h"

#include "database/tests/CdbLoggersFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <vector>

namespace {

const CTime kT0 = Utc(2025, 3, 1, 0, 0, 0);
constexpr std::chrono::milliseconds kWaitingPeriod{5};

class ArchSliceReaderTest : public CdbLoggersFixture
{
protected:
    // Parameters 5 and 6, a value every ten seconds for an hour.
    void SetUp() override
    {
        CdbLoggersFixture::SetUp();
        if (HasFatalFailure())
            return;
        for (std::int32_t paramId : {5, 6}) {
            for (CTime t = kT0 + 10; t <= kT0 + 3600; t += 10) {
                CDBArchRecord record;
                record.m_paramId = paramId;
                record.m_dateTime = t;
                record.m_state = 0;
                record.m_data = static_cast<double>(paramId * 10000 + (t - kT0));
                ASSERT_TRUE(m_db.AddArchRecord(record));
            }
        }
        ASSERT_TRUE(m_db.GetConnection().Commit());
    }

    CArchSliceReader::Settings Settings() { return {"", m_temp.Path(), &m_shared}; }

    // Both parameters in slices of ten minutes, parameter after parameter.
    static std::vector<CArchSliceReader::Slice> Plan()
    {
        std::vector<CArchSliceReader::Slice> plan;
        for (std::int32_t paramId : {5, 6}) {
            for (CTime from = kT0; from < kT0 + 3600; from += 600)
                plan.push_back({paramId, from, from + 600});
        }
        return plan;
    }

    std::vector<double> Read(const CArchSliceReader::Slice& slice)
    {
        CDBArchRecordList records;
        EXPECT_TRUE(m_db.GetArchRecords(slice.paramId, slice.from, slice.to, records));
        return Column(records, &CDBArchRecord::m_data);
    }

    // Takes slice 3 first, then finds the ones before it and those it does not hold left to the caller.
    void TakeAfterSkipping(std::size_t run);

    static CArchSliceReader::Outcome Take(CArchSliceReader& reader, const CArchSliceReader::Slice& slice,
                                          CDBArchRecordList& records)
    {
        return reader.Take(slice, records, nullptr, kWaitingPeriod);
    }
};

TEST_F(ArchSliceReaderTest, SlicesComeInTheirOrderAsTheDatabaseHoldsThem)
{
    // Runs of slices read in one query end at the parameter's last slice (six here) and at the slices ahead.
    const struct {
        int workers;
        std::size_t ahead;
        std::size_t run;
    } cases[] = {{1, 1, 1}, {1, 64, 1}, {3, 2, 1}, {3, 64, 1}, {1, 64, 4}, {2, 3, 12}, {3, 64, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.ahead << " ahead, runs of " << c.run);
        CArchSliceReader reader(Settings(), Plan(), c.workers, c.ahead, c.run);
        CDBArchRecordList records;
        for (const CArchSliceReader::Slice& slice : Plan()) {
            records.RemoveAll();
            ASSERT_EQ(Take(reader, slice, records), CArchSliceReader::Outcome::Read);
            EXPECT_EQ(Column(records, &CDBArchRecord::m_data), Read(slice));
            EXPECT_EQ(records.GetCount(), 60u);
        }
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(ArchSliceReaderTest, SkippedSlicesAreDroppedAndSlicesItDoesNotHoldAreLeftToTheCaller)
{
    for (const std::size_t run : {1, 4}) {
        SCOPED_TRACE(testing::Message() << "runs of " << run);
        TakeAfterSkipping(run);
    }
}

TEST_F(ArchSliceReaderTest, AFailedReadIsHandedOverAndTheSlicesAfterItAreLeftToTheCaller)
{
    std::vector<CArchSliceReader::Slice> plan = Plan();
    // A time the database cannot hold: the read is refused with an error line. Slice 2 then ends no run of the
    // slices after it, so slices 0 to 2 make one run of three.
    plan[2].to = Utc(10000, 1, 1, 0, 0, 0);
    using Outcome = CArchSliceReader::Outcome;
    const struct {
        std::size_t run;
        Outcome first;
    } cases[] = {{1, Outcome::Read}, {3, Outcome::Failed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "runs of " << c.run);
        CArchSliceReader reader(Settings(), plan, 1, 64, c.run);
        CDBArchRecordList records;
        EXPECT_EQ(Take(reader, plan[0], records), c.first);
        EXPECT_EQ(Take(reader, plan[2], records), Outcome::Failed);
        EXPECT_EQ(Take(reader, plan[3], records), Outcome::NotRead);
        EXPECT_EQ(Take(reader, plan.back(), records), Outcome::NotRead);
        const std::vector<std::wstring> lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(L"outside the range of database timestamps"), std::wstring::npos);
        ClearLines();
    }
}

void ArchSliceReaderTest::TakeAfterSkipping(std::size_t run)
{
    const std::vector<CArchSliceReader::Slice> plan = Plan();
    CArchSliceReader reader(Settings(), plan, 2, 4, run);
    CDBArchRecordList records;
    // A list that holds rows already is appended to.
    records.AddTail(CDBArchRecord());
    ASSERT_EQ(Take(reader, plan[3], records), CArchSliceReader::Outcome::Read);
    ASSERT_EQ(records.GetCount(), 61u);
    EXPECT_EQ(std::next(records.begin())->m_dateTime, plan[3].from + 10);

    const CArchSliceReader::Slice unplanned{7, kT0, kT0 + 600};
    for (const CArchSliceReader::Slice& slice : {plan[1], plan[3], unplanned}) {
        CDBArchRecordList none;
        EXPECT_EQ(Take(reader, slice, none), CArchSliceReader::Outcome::NotRead);
        EXPECT_TRUE(none.IsEmpty());
    }
    records.RemoveAll();
    ASSERT_EQ(Take(reader, plan[4], records), CArchSliceReader::Outcome::Read);
    EXPECT_EQ(Column(records, &CDBArchRecord::m_data), Read(plan[4]));
}

TEST_F(ArchSliceReaderTest, WithoutAnAttachmentEverySliceIsLeftToTheCaller)
{
    CArchSliceReader::Settings settings = Settings();
    settings.database = (m_folder.Path() / "missing.fdb").string();
    CArchSliceReader reader(settings, Plan(), 2, 64);
    CDBArchRecordList records;
    for (const CArchSliceReader::Slice& slice : Plan())
        EXPECT_EQ(Take(reader, slice, records), CArchSliceReader::Outcome::NotRead);
    EXPECT_TRUE(records.IsEmpty());
    EXPECT_FALSE(Lines().empty());
}

TEST_F(ArchSliceReaderTest, ReaderLeftBeforeItsLastSliceStopsItsWorkers)
{
    // Workers waiting for room ahead, and workers in the middle of a run.
    const struct {
        int workers;
        std::size_t ahead;
        std::size_t run;
    } cases[] = {{1, 1, 1}, {4, 1, 1}, {1, 6, 6}, {4, 12, 6}};
    for (const auto& c : cases) {
        CArchSliceReader reader(Settings(), Plan(), c.workers, c.ahead, c.run);
        CDBArchRecordList records;
        ASSERT_EQ(Take(reader, Plan()[0], records), CArchSliceReader::Outcome::Read);
    }
}

}
