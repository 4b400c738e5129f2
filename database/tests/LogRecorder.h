// LogRecorder: the lines a loggable object writes, to its own log and to a shared log.
#pragma once

#include "foundation/CLoggable.h"
#include "foundation/CLogger.h"

#include <mutex>
#include <string>
#include <vector>

// Catches what reaches the object's own logger (every level) and what reaches the shared logger it is given
// (error lines go to both). Lines keep their level word, "  DEBUG: " or "  ERROR: ". Any thread may log.
class LogRecorder
{
public:
    LogRecorder()
    {
        m_shared.SetCallback([this](std::wstring line) { Add(m_sharedLines, std::move(line)); });
    }

    // The object's own lines; `loggable` must stay alive while it logs and is not given the shared logger here.
    void RecordOwn(CLoggable& loggable)
    {
        loggable.GetLogger().SetCallback([this](std::wstring line) { Add(m_ownLines, std::move(line)); });
    }
    CLogger* Shared() { return &m_shared; }

    std::vector<std::wstring> Own() const { return Copy(m_ownLines); }
    std::vector<std::wstring> SharedLines() const { return Copy(m_sharedLines); }
    // Own lines at error level.
    std::vector<std::wstring> Errors() const { return With(L"  ERROR: "); }
    // Own lines at debug level, which carry the SQL texts.
    std::vector<std::wstring> Debug() const { return With(L"  DEBUG: "); }
    void Clear()
    {
        std::lock_guard lock(m_mutex);
        m_ownLines.clear();
        m_sharedLines.clear();
    }

private:
    void Add(std::vector<std::wstring>& lines, std::wstring line)
    {
        std::lock_guard lock(m_mutex);
        lines.push_back(std::move(line));
    }
    std::vector<std::wstring> Copy(const std::vector<std::wstring>& lines) const
    {
        std::lock_guard lock(m_mutex);
        return lines;
    }
    std::vector<std::wstring> With(const std::wstring& word) const
    {
        std::vector<std::wstring> found;
        for (const std::wstring& line : Own())
            if (line.find(word) != std::wstring::npos)
                found.push_back(line);
        return found;
    }

    mutable std::mutex m_mutex;
    std::vector<std::wstring> m_ownLines;
    std::vector<std::wstring> m_sharedLines;
    CLogger m_shared;
};
