// The base of the application object's tests: a program folder with the update scripts, recorded boxes and
// status view, and an application object whose login dialog answers from a script.
#pragma once

#include "app/CKelvaroApp.h"
#include "app/CStatusView.h"
#include "foundation/tests/TempFolder.h"
#include "testing/uifakes/CFakeMessageBoxes.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Records every call as one text: "connected", "disconnected", "ready", "login:<name>" or "login:-",
// "line:<text>", "load", "clear".
class CStatusViewRecorder : public CStatusView
{
public:
    void ShowDatabaseConnected() override { m_calls.push_back(L"connected"); }
    void ShowDatabaseDisconnected() override { m_calls.push_back(L"disconnected"); }
    void ShowReady() override { m_calls.push_back(L"ready"); }
    void ShowLoginState(const std::wstring* fullName) override
    {
        m_calls.push_back(L"login:" + (fullName != nullptr ? *fullName : std::wstring(L"-")));
    }
    void ShowLogLine(const std::wstring& line) override { m_calls.push_back(L"line:" + line); }
    void LoadDatabaseContent() override { m_calls.push_back(L"load"); }
    void ClearDocumentContent() override { m_calls.push_back(L"clear"); }

    std::vector<std::wstring> Calls() const { return m_calls; }
    // The calls other than log lines.
    std::vector<std::wstring> States() const;
    std::vector<std::wstring> LogLines() const;
    void Clear() { m_calls.clear(); }

private:
    std::vector<std::wstring> m_calls;
};

// The application object with the login dialog replaced: each run takes the next scripted user (none: cancelled).
class CTestKelvaroApp : public CKelvaroApp
{
public:
    void QueueLogin(const CDBUserDescr& user) { m_logins.push_back(user); }
    int LoginDialogRuns() const { return m_loginRuns; }

protected:
    bool RunLoginDialog(CDBUserDescr& user) override;

private:
    std::deque<CDBUserDescr> m_logins;
    int m_loginRuns = 0;
};

class AppObjectFixture : public ::testing::Test
{
protected:
    AppObjectFixture();
    ~AppObjectFixture() override;

    // "settings.ini" of the program folder, replaced whole.
    void WriteSettings(const std::string& text) { m_folder.Write("settings.ini", text); }
    std::string ReadSettings() const { return m_folder.Read("settings.ini"); }
    // Settings naming an embedded database file in the program folder, at the given log level.
    void WriteEmbeddedSettings(int logLevel = 0, const std::string& extra = {});
    std::string DatabasePath() const { return m_folder.Path("Kelvaro.fdb").string(); }

    // A new application object, started up; the status view is attached first.
    CTestKelvaroApp& StartApp();
    void StopApp();
    CTestKelvaroApp& App() { return *m_app; }
    CdbLoggers& Db() { return *m_app->GetDatabase(); }

    // Logs `name` in as the user of that full name through the login command; true when logged in afterwards.
    bool LogIn(const std::wstring& name);

    // The program log file's lines, as written.
    std::vector<std::string> LogFileLines() const;
    std::size_t CountLog(const std::string& part) const;
    std::vector<CFakeMessageBoxes::Box> Boxes() const { return m_boxes.Boxes(); }
    std::vector<std::wstring> BoxTexts() const;

    // Lets queued log lines reach the status view.
    static void ProcessEvents();

    TempFolder m_folder;
    CFakeMessageBoxes m_boxes;
    CStatusViewRecorder m_view;
    std::unique_ptr<CTestKelvaroApp> m_app;

private:
    std::optional<std::string> m_oldConfigHome;
};
