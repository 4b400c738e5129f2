// ProgramServerDatabase, the program's database file on the test server for one test, and what another user of it
// finds there.
#pragma once

#include "dbclient/FBCIDatabase.h"
#include "testing/firebird/TemporaryServerDatabase.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>

// The file "App.fdb" in the folder of a fresh TemporaryServerDatabase, reached through the test server as the
// administrator; the constructor throws as TemporaryServerDatabase's does. Every query runs on an attachment of its
// own, so it sees what the program has committed and nothing else; a query throws the client library's error.
class ProgramServerDatabase
{
public:
    ProgramServerDatabase();

    // Makes the file as the program's first start on a server does; a failure, with the engine's text, when the
    // file was not newly made.
    ::testing::AssertionResult Create() const;

    // The file as the server names it.
    const std::string& Path() const { return m_path; }
    // The [MainDB] section of a "settings.ini" that names the file on the test server, lines ending in "\n", with
    // `moreLines` at its end.
    std::string MainDbSettings(const std::string& moreLines = {}) const;

    // A further, not yet attached, object on the file.
    FBC::Database NewConnection() const { return m_folder.NewConnection(m_path); }
    // Runs `sql` and commits.
    void Execute(const std::string& sql) const;
    // The rows of `table`.
    std::int64_t CommittedRows(const std::string& table) const;
    // Whether the server takes an attachment to the file within `limit`, tried every 200 ms: after a restart, the
    // first moment its new process does.
    bool WaitForServer(std::chrono::seconds limit = std::chrono::seconds(60)) const;
    // Makes every insert into ARCHDATA take a while, so that a download's save lags behind its read, as over a slow
    // network.
    void SlowDownArchiveInserts() const;

private:
    TemporaryServerDatabase m_folder;
    std::string m_path;
};
