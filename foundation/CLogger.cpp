// Log lines with a time stamp and a level word, handed to the callback and appended to the file in code page 1251.
#include "foundation/CLogger.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <cstdio>
#include <ctime>

namespace {

// Strips whitespace first and double quotes second, one pass each. For example, `  "logs/a.log" `
// becomes `logs/a.log`, while `" a.log "` keeps its inner blanks as ` a.log `. An all-blank path
// becomes empty.
std::wstring TrimPath(const std::wstring& path)
{
    const auto trim = [](const std::wstring& text, const wchar_t* set) {
        const auto begin = text.find_first_not_of(set);
        if (begin == std::wstring::npos)
            return std::wstring();
        return text.substr(begin, text.find_last_not_of(set) - begin + 1);
    };
    return trim(trim(path, L" \t\r\n\v\f"), L"\"");
}

// Code page 1251 with CR LF line ends, as a text-mode stream writes them.
std::string EncodeForDisk(const std::wstring& text)
{
    std::string bytes;
    CharacterSetConvertTool().UnicodeToMultiByte(text, bytes);
    std::string out;
    // The two extra bytes cover the carriage return added before a single trailing line feed.
    out.reserve(bytes.size() + 2);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The check looks at the previous input byte, so "a\nb" becomes "a\r\nb" and an existing
        // "a\r\nb" is not doubled.
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out += '\r';
        out += bytes[i];
    }
    return out;
}

}

CLogger::CLogger()
    : m_clock([] { return std::chrono::system_clock::now(); })
{
}

CLogger::~CLogger()
{
    // The file is closed before the callback is removed.
    Close();
    SetCallback(nullptr);
}

void CLogger::Open(const std::wstring& path)
{
    std::lock_guard lock(m_fileMutex);
    m_file.Close();
    // The trimmed path is kept even if the file fails to open. An empty path leaves the logger
    // closed, though the callback still receives lines.
    m_path = TrimPath(path);
    if (!m_path.empty())
        m_file.Open(ToFileSystemPath(ResolveProgramPath(m_path)), m_clock());
}

void CLogger::Close()
{
    std::lock_guard lock(m_fileMutex);
    m_file.Close();
}

bool CLogger::IsOpen()
{
    std::lock_guard lock(m_fileMutex);
    return m_file.IsOpen();
}

std::wstring CLogger::GetPath()
{
    std::lock_guard lock(m_fileMutex);
    return m_path;
}

void CLogger::Log(int level, const std::wstring& text, bool newline)
{
    // The level filter runs before formatting, so a filtered line costs no time stamp and never
    // reaches the callback.
    if (level < m_minLevel)
        return;
    Write(FormatPrefix(level) + text + (newline ? L"\n" : L""));
}

void CLogger::LogMultiByte(const std::string& text)
{
    std::wstring wide;
    // A text that does not convert is dropped without notice.
    if (CharacterSetConvertTool().MultiByteToUnicode(text, wide))
        Log(0, wide, true);
}

void CLogger::BeginLine(int level)
{
    if (level >= m_minLevel)
        Write(FormatPrefix(level));
}

void CLogger::Continue(const std::wstring& text, bool newline)
{
    // The leading blank separates each piece from the prefix or from the previous piece.
    Write(L" " + text + (newline ? L"\n" : L""));
}

void CLogger::EndLine(int level)
{
    if (level >= m_minLevel)
        Write(L"\n");
}

void CLogger::LogDebug(const std::wstring& text, bool newline)
{
    Log(0, text, newline);
}

void CLogger::LogDebugLine(const std::wstring& text)
{
    Log(0, text, true);
}

void CLogger::ContinueDebug(const std::wstring& text, bool newline)
{
    if (m_minLevel <= 0)
        Continue(text, newline);
}

void CLogger::ContinueDebugLine(const std::wstring& text)
{
    ContinueDebug(text, true);
}

void CLogger::SetMinLevel(int level)
{
    m_minLevel = level;
}

int CLogger::GetMinLevel() const
{
    return m_minLevel;
}

void CLogger::SetLevelWords(bool on)
{
    m_levelWords = on;
}

void CLogger::SetRotation(LogRotation mode, std::int64_t maxSizeBytes)
{
    std::lock_guard lock(m_fileMutex);
    m_file.SetRotation(mode, maxSizeBytes);
}

void CLogger::SetRotationNumberLimit(int numberLimit)
{
    std::lock_guard lock(m_fileMutex);
    m_file.SetRotationNumberLimit(numberLimit);
}

void CLogger::SetCallback(LogLineCallback callback)
{
    std::lock_guard lock(m_callbackMutex);
    m_callback = std::move(callback);
}

void CLogger::SetClock(Clock clock)
{
    // A null clock restores the system clock, so m_clock is never empty; FormatPrefix and Write
    // call it without checking.
    m_clock = clock ? std::move(clock) : [] { return std::chrono::system_clock::now(); };
}

std::wstring CLogger::LevelWord(int level)
{
    static const wchar_t* const kWords[] = {L"  DEBUG: ", L"   INFO: ", L"WARNING: ", L"  ERROR: ", L"  FATAL: "};
    if (level >= 0 && level < 5)
        return kWords[level];
    return L"--?~-: ";
}

std::wstring CLogger::FormatPrefix(int level) const
{
    const auto now = m_clock();
    const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch());
    // Adding 1000 before the second modulo keeps times before the epoch in the range 0 to 999. For
    // example, a count of -1 gives (-1 % 1000 + 1000) % 1000 = 999.
    const long long millisecond = (sinceEpoch.count() % 1000 + 1000) % 1000;
    std::tm local{};
    // localtime_r fills the caller's struct instead of shared static storage, so concurrent
    // writers do not overwrite each other's fields.
    localtime_r(&seconds, &local);
    char stamp[64];
    std::snprintf(stamp, sizeof stamp, "[%.2d.%.2d.%.4d-%.2d:%.2d:%.2d.%.3lld] ", local.tm_mday, local.tm_mon + 1,
                  local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec, millisecond);
    // The stamp is ASCII, so widening it byte by byte keeps every character.
    std::wstring prefix(stamp, stamp + std::char_traits<char>::length(stamp));
    if (m_levelWords)
        prefix += LevelWord(level);
    return prefix;
}

void CLogger::Write(const std::wstring& text)
{
    {
        // If the callback mutex is not taken within the timeout, the callback misses this text,
        // but the file is still written.
        std::unique_lock lock(m_callbackMutex, m_lockTimeout);
        if (lock.owns_lock() && m_callback) {
            try {
                m_callback(text);
            } catch (...) {
                // The callback's own failure is not the caller's.
            }
        }
    }
    // The deadline starts after the callback returns, so a slow callback does not eat into the
    // file's wait. Append receives the same deadline, which bounds both this mutex and the lock on
    // the file.
    const auto deadline = std::chrono::steady_clock::now() + m_lockTimeout;
    std::unique_lock lock(m_fileMutex, deadline);
    if (!lock.owns_lock() || !m_file.IsOpen())
        return;
    try {
        // Rotation decisions use the injected clock, the same source as the stamps.
        m_file.Append(EncodeForDisk(text), m_clock(), deadline);
    } catch (...) {
        // A text that cannot be written is dropped; logging never fails its caller.
    }
}
