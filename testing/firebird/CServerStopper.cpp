// The stop of a test's own server at a statement or a moment the test picks, continued when the stopper goes.
#include "testing/firebird/CServerStopper.h"

#include "foundation/CLogger.h"

#include <exception>
#include <utility>

CServerStopper::CServerStopper(const OwnLoopbackServer& server) : m_server(server) {}

CServerStopper::~CServerStopper()
{
    if (m_statements != nullptr) {
        m_statements->SetCallback({});
        m_statements->SetMinLevel(m_previousLevel);
    }
    Continue();
}

void CServerStopper::StopNow()
{
    if (m_hasStopped || !m_stopError.empty())
        return;
    try {
        m_stopped.emplace(m_server);
        m_hasStopped = true;
    } catch (const std::exception& error) {
        m_stopError = error.what();
    }
}

void CServerStopper::StopAtStatement(CLogger& statements, std::wstring text, int nth, std::function<void()> atStop)
{
    if (m_statements == nullptr)
        m_previousLevel = statements.GetMinLevel();
    m_statements = &statements;
    // Statements are logged at level 0.
    statements.SetMinLevel(0);
    statements.SetCallback(
        [this, text = std::move(text), nth, atStop = std::move(atStop), seen = 0](const std::wstring& line) mutable {
            if (m_hasStopped || line.find(text) == std::wstring::npos || ++seen != nth)
                return;
            StopNow();
            if (atStop)
                atStop();
        });
}

void CServerStopper::Continue()
{
    m_stopped.reset();
}
