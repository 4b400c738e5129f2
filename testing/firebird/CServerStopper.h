// CServerStopper: the one stop of an OwnLoopbackServer that a server-hang test makes at a moment of its choosing.
#pragma once

#include "testing/firebird/OwnLoopbackServer.h"

#include <functional>
#include <optional>
#include <string>

class CLogger;

// Stops the server at most once (now, or as a statement is logged) and keeps why a stop failed, for the test to check
// once the code it drives has returned; continues the server when asked and when it goes, whatever happened. A
// statement watch has the logger's callback (and its lowest level) until the stopper goes. The thread that owns it;
// the watch stops the server on the thread that logs the statement.
class CServerStopper
{
public:
    explicit CServerStopper(const OwnLoopbackServer& server);
    ~CServerStopper();
    CServerStopper(const CServerStopper&) = delete;
    CServerStopper& operator=(const CServerStopper&) = delete;

    // Stops the server now; nothing once it was stopped or a stop failed.
    void StopNow();
    // Stops the server as `statements` logs the `nth` line that holds `text`, then runs `atStop` there: inside the
    // call that logs the statement, before the statement goes to the stopped server.
    void StopAtStatement(CLogger& statements, std::wstring text, int nth = 1, std::function<void()> atStop = {});
    // Continues a stopped server; it is not stopped again.
    void Continue();

    bool IsStopped() const { return m_stopped.has_value(); }
    bool HasStopped() const { return m_hasStopped; }
    // Why the stop failed; empty when none did.
    const std::string& StopError() const { return m_stopError; }

private:
    const OwnLoopbackServer& m_server;
    std::optional<OwnLoopbackServer::Stopped> m_stopped;
    bool m_hasStopped = false;
    std::string m_stopError;
    CLogger* m_statements = nullptr;
    int m_previousLevel = 0;
};
