// The fixture of the download dialog's tests on the program's database on the test server.
#pragma once

#include "dbclient/FBCStatementFactory.h"
#include "dbclient/FBCTransactionFactory.h"
#include "dbclient/values/TimestampConversions.h"
#include "foundation/CTime.h"
#include "settingsui/tests/CEmulatedLoggerFixture.h"
#include "testing/programdatabase/ProgramServerDatabase.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

// CEmulatedLoggerFixture with the application on a fresh program database on the test server, and the archive as
// another user of that database finds it.
class CServerDownloadFixture : public CEmulatedLoggerFixture
{
protected:
    // `mainDbLines` are added to the [MainDB] section of "settings.ini".
    explicit CServerDownloadFixture(std::string mainDbLines = {}) : m_mainDbLines(std::move(mainDbLines)) {}

    void SetUp() override
    {
        m_database.emplace();
        ASSERT_TRUE(m_database->Create());
        WriteSettings(m_database->MainDbSettings(m_mainDbLines));
        m_loggers.WriteProgramFolder(ProgramFolder());
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
        LogInWithTheLogger();
    }

    // The committed archive rows of each time within [from, to], as another user of the database finds them.
    std::map<CTime, std::int64_t> StoredMinutes(CTime from, CTime to)
    {
        FBC::Database database = m_database->NewConnection();
        database->Connect();
        FBC::Transaction transaction = FBC::TransactionFactory(database, 0, 0, 1, 0);
        transaction->Start();
        FBC::Statement select = FBC::StatementFactory(database, transaction);
        select->Execute("select DATETIME, count(*) from ARCHDATA group by DATETIME");
        std::map<CTime, std::int64_t> minutes;
        for (FBC::Row row; select->Fetch(row);) {
            FBC::Timestamp time;
            std::int64_t rows = 0;
            row->Get(1, time);
            row->Get(2, rows);
            if (const CTime at = TimestampToCTime(time); at >= from && at <= to)
                minutes.emplace(at, rows);
        }
        transaction->Commit();
        database->Disconnect();
        return minutes;
    }

    // Every minute of six hours [from, to] once in `all` (stored minutes as StoredMinutes finds them), with all four
    // channels and no gap, the last within two minutes of `to`.
    static void ExpectWholePeriod(const std::map<CTime, std::int64_t>& all, CTime from, CTime to)
    {
        ASSERT_GT(all.size(), 350u);
        EXPECT_GE(all.begin()->first, from);
        EXPECT_GT(all.rbegin()->first, to - 120);
        CTime previous = all.begin()->first - 60;
        for (const auto& [minute, rows] : all) {
            EXPECT_EQ(4, rows) << "minute " << minute;
            ASSERT_EQ(minute - previous, 60) << "gap before " << minute;
            previous = minute;
        }
    }

    std::optional<ProgramServerDatabase> m_database;

private:
    std::string m_mainDbLines;
};
