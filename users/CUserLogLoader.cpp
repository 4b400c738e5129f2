#include "users/CUserLogLoader.h"

#include "database/CdbLoggers.h"

#include <algorithm>
#include <utility>

CUserLogLoader::CUserLogLoader(Settings settings, CUserLogNames names, CTime from, CTime to)
    : m_settings(std::move(settings)), m_names(std::move(names)), m_from(from), m_to(to)
{
    m_worker = std::thread([this] { Run(); });
}

CUserLogLoader::~CUserLogLoader()
{
    Cancel();
    m_worker.join();
}

void CUserLogLoader::Run()
{
    // The attachment belongs to this thread from its making to its closing.
    CdbLoggers database;
    database.SetSharedLogger(m_settings.logger);
    database.SetServer(m_settings.server);
    database.SetDatabase(m_settings.database);
    bool read = database.Attach();
    if (read) {
        const double span = static_cast<double>(std::max<CTime>(m_to - m_from, 1));
        read = database.GetEvents(m_from, m_to, [this, span](CDBEventRecord&& event) {
            if (m_cancelled)
                return false;
            // The record keeps the text once, as its description.
            const std::wstring text = std::move(event.m_text);
            auto record = std::make_unique<MyDgUserLogRecord>(event);
            record->m_userText = m_names.UserText(event.m_userId);
            record->m_hostText = m_names.HostText(event.m_hostId);
            record->m_actionText = m_names.ActionText(event.m_actionId);
            record->m_descriptionText = QString::fromStdWString(text);
            m_records.push_back(std::move(record));
            m_progress = static_cast<int>(static_cast<double>(event.m_dateTime - m_from) / span * 1000.0);
            return true;
        });
    }
    m_result = !read ? Result::Failed : m_cancelled ? Result::Cancelled : Result::Loaded;
    m_end.Signal();
}
