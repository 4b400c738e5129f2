// The fixture of the user dialogs' tests on the program's database on a server instance of the test program's own.
#pragma once

#include "testing/appfixture/CApplicationFixture.h"
#include "testing/firebird/OwnLoopbackServer.h"
#include "testing/programdatabase/ProgramServerDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

// One server for the test program's suites, which a test may stop, kill or hold down; each test gets a fresh program
// database on it, named in "settings.ini", and the application started and connected to it.
class CUsersServerFixture : public CApplicationFixture
{
protected:
    static void SetUpTestSuite() { s_server = std::make_unique<OwnLoopbackServer>(); }
    static void TearDownTestSuite() { s_server.reset(); }

    // `mainDbLines` are added to the [MainDB] section of "settings.ini".
    void StartOnANewServerDatabase(const std::string& mainDbLines = {})
    {
        m_database.emplace();
        ASSERT_TRUE(m_database->Create());
        WriteSettings(m_database->MainDbSettings(mainDbLines));
        StartApplication();
        ASSERT_TRUE(App().IsConnected());
    }

    void TearDown() override
    {
        StopApplication();
        m_database.reset();
    }

    static inline std::unique_ptr<OwnLoopbackServer> s_server;
    std::optional<ProgramServerDatabase> m_database;
};
