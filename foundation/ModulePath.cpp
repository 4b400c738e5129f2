// The program file from /proc/self/exe, the program folder or the one set in its place, paths resolved against it.
#include "foundation/ModulePath.h"

#include "foundation/Utf8.h"

#include <mutex>

#include <limits.h>
#include <unistd.h>

namespace {

// Guards g_programFolder. SetProgramFolder writes it under this lock and GetProgramFolder reads it
// under this lock.
std::mutex g_folderMutex;
std::wstring g_programFolder;

}

std::wstring GetModulePath()
{
    char buffer[PATH_MAX];
    // readlink does not add a terminator. A result that fills the whole buffer may be cut short,
    // so it is refused like an error.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof buffer)
        return {};
    return Utf8ToWide(std::string_view(buffer, static_cast<std::size_t>(length)));
}

std::wstring GetProgramFolder()
{
    {
        std::lock_guard lock(g_folderMutex);
        if (!g_programFolder.empty())
            return g_programFolder;
    }
    std::wstring path = GetModulePath();
    const auto slash = path.rfind(L'/');
    // "/opt/app/bin/prog" gives "/opt/app/bin/". An empty module path has no slash and falls back
    // to "./".
    return slash == std::wstring::npos ? L"./" : path.substr(0, slash + 1);
}

void SetProgramFolder(const std::wstring& folder)
{
    std::lock_guard lock(g_folderMutex);
    g_programFolder = folder;
    // The trailing '/' lets ResolveProgramPath append a relative path directly.
    if (!g_programFolder.empty() && g_programFolder.back() != L'/')
        g_programFolder.push_back(L'/');
}

std::wstring ResolveProgramPath(const std::wstring& path)
{
    if (!path.empty() && path.front() == L'/')
        return path;
    return GetProgramFolder() + path;
}
