// The user events of an interval, read and made into the browser's rows on a worker thread.
#include "users/CUserLogLoader.h"

#include "app/shell/WorkerStart.h"
#include "database/CdbLoggers.h"
#include "devices/DatabaseAnswer.h"
#include "foundation/CharacterSetConvertTool.h"
#include "users/MyDgUserLog.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

namespace {

// Code page 1251 text as a QString, in one step: every byte is one UTF-16 unit of the program's own table.
QString DecodeCodePageText(std::string_view bytes)
{
    static const std::array<char16_t, 256> kUnits = [] {
        std::array<char16_t, 256> units{};
        for (std::size_t byte = 0; byte < units.size(); ++byte) {
            const std::wstring wide = CharacterSetConvertTool::ToWide(std::string(1, static_cast<char>(byte)));
            units[byte] = wide.size() == 1 && wide[0] <= 0xFFFF ? static_cast<char16_t>(wide[0]) : u'?';
        }
        return units;
    }();
    if (bytes.empty())
        return {};
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    char16_t* unit = reinterpret_cast<char16_t*>(text.data());
    for (const char byte : bytes)
        *unit++ = kUnits[static_cast<unsigned char>(byte)];
    return text;
}

}

CUserLogLoader::CUserLogLoader(Settings settings, CUserLogNames names, CTime from, CTime to, View view,
                               Rows previous)
    : m_settings(std::move(settings)), m_names(std::move(names)), m_from(from), m_to(to), m_view(std::move(view)),
      m_previous(std::move(previous))
{
    StartWorkerOrRunHere(m_worker, [this] { Run(); });
}

CUserLogLoader::~CUserLogLoader()
{
    Cancel();
    if (m_worker.joinable())
        m_worker.join();
}

void CUserLogLoader::Run()
{
    // The load before goes here, off the user-interface thread.
    m_previous = Rows();
    // The attachment belongs to this thread from its making to its closing.
    CdbLoggers database;
    database.SetSharedLogger(m_settings.logger);
    database.SetServer(m_settings.server);
    database.SetDatabase(m_settings.database);
    bool read = database.Attach();
    if (read) {
        const double span = static_cast<double>(std::max<CTime>(m_to - m_from, 1));
        read = database.GetEventsWithTextBytes(m_from, m_to,
                                               [this, span](const CDBEventRecord& event, std::string_view text) {
                                                   if (m_cancelled)
                                                       return false;
                                                   Add(event, text);
                                                   m_progress = static_cast<int>(
                                                       static_cast<double>(event.m_dateTime - m_from) / span * 1000.0);
                                                   return true;
                                               });
    }
    if (read && !m_cancelled)
        MyDgUserLog::SortRows(m_rows.shown, m_view.sortColumn, m_view.ascending);
    m_noAnswer = !read && DatabaseDoesNotAnswer(&database);
    m_result = !read ? Result::Failed : m_cancelled ? Result::Cancelled : Result::Loaded;
    // What a load that did not end well made goes here as well.
    if (m_result != Result::Loaded)
        m_rows = Rows();
    m_end.Signal();
}

void CUserLogLoader::Add(const CDBEventRecord& event, std::string_view text)
{
    MyDgUserLogRecord& record = m_rows.records.Add();
    record.m_dateTime = event.m_dateTime;
    record.m_userId = event.m_userId;
    record.m_hostId = event.m_hostId;
    record.m_actionId = event.m_actionId;
    record.m_userText = m_names.UserText(event.m_userId);
    record.m_hostText = m_names.HostText(event.m_hostId);
    record.m_actionText = m_names.ActionText(event.m_actionId);
    // The text is kept once, as the description.
    record.m_descriptionText = DecodeCodePageText(text);
    m_rows.byAction[event.m_actionId].push_back(&record);
    if (m_view.shownActions.count(event.m_actionId) != 0)
        m_rows.shown.push_back(&record);
}
