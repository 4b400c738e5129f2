// Finding, loading, adding and caching device maps.
#include "comm/CvDevMapper.h"

#include "foundation/CharacterSetConvertTool.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace {

std::wstring W(const std::string& text)
{
    return CharacterSetConvertTool::ToWide(text);
}

std::wstring Pair(const std::string& name, const std::string& version)
{
    // Log text for a pair, e.g. name "A" and version "2" give "[A/2]".
    return L"[" + W(name) + L"/" + W(version) + L"]";
}

}

CvDevMapper::CvDevMapper()
{
    ConfigureLog(L"CvDevMapper");
}

CvDevMapper::~CvDevMapper()
{
    // Cleared under the lock so that a caller still holding it finishes first.
    std::lock_guard lock(m_lock);
    m_loadedMaps.clear();
    m_unavailableMaps.clear();
}

std::int8_t CvDevMapper::FindDevMap(const std::string& name, const std::string& version, CDevMap*& map)
{
    std::lock_guard lock(m_lock);
    Log(1, L"Looking for device map " + Pair(name, version), true);
    map = nullptr;

    // Only filled as FindLoaded's out parameter; FindDevMap does not use it.
    std::size_t position = 0;
    if (CDevMap* loaded = FindLoaded(name, version, position)) {
        map = loaded;
        Log(1, L"Device map has been found among maps already loaded into memory", true);
        return 0;
    }
    // A pair found in the unavailable list gives 0 with `map` null, the same result as a first
    // search that found no file.
    if (IsUnavailable(name, version)) {
        Log(1, L"Device map has been found among unavailable maps. Working with such devices is not supported", true);
        return 0;
    }
    std::unique_ptr<CDevMap> found;
    // A folder that cannot be read returns -1 before the pair is remembered, so the next look-up
    // searches again.
    if (SearchFiles(name, version, found) != 0)
        return -1;
    if (found) {
        // The pointer stays valid while the mapper lives, because growing the vector moves the
        // unique_ptr and not the map.
        map = found.get();
        m_loadedMaps.push_back(std::move(found));
        Log(1, L"Device map has been found and loaded into memory", true);
        return 0;
    }
    // Remembered so later look-ups skip the file search; AddDevMap takes the pair off this list
    // again.
    m_unavailableMaps.emplace_back(name, version);
    Log(1, L"Device map is absent", true);
    return 0;
}

std::size_t CvDevMapper::AddDevMap(const CDevMap& map)
{
    std::lock_guard lock(m_lock);
    Log(1, L"Adding device map " + Pair(map.GetName(), map.GetVersion()), true);

    std::size_t position = 0;
    if (FindLoaded(map.GetName(), map.GetVersion(), position)) {
        Log(1, L"Device map has not been added, because it was found among maps already loaded into memory", true);
        return position;
    }
    auto copy = std::make_unique<CDevMap>(map);
    copy->SetSharedLogger(m_sharedLogger.load());
    // The reference is taken before the move, since `copy` is null afterwards.
    CDevMap& added = *copy;
    m_loadedMaps.push_back(std::move(copy));
    // The maps are never removed before the destructor, so a position keeps naming the same map.
    position = m_loadedMaps.size() - 1;
    Log(1, L"Device map has been added to the list of loaded maps", true);

    const auto unavailable = std::find(m_unavailableMaps.begin(), m_unavailableMaps.end(),
                                       std::make_pair(map.GetName(), map.GetVersion()));
    if (unavailable != m_unavailableMaps.end()) {
        m_unavailableMaps.erase(unavailable);
        Log(1, L"Device map has been deleted from the list of unavailable maps", true);
    }
    // CacheDevMap takes m_lock again; the recursive_mutex allows that on this thread.
    CacheDevMap(added);
    return position;
}

CDevMap* CvDevMapper::GetLoadedMap(std::size_t position)
{
    std::lock_guard lock(m_lock);
    return position < m_loadedMaps.size() ? m_loadedMaps[position].get() : nullptr;
}

void CvDevMapper::CacheDevMap(CDevMap& map)
{
    std::lock_guard lock(m_lock);
    Log(1, L"Caching device map " + Pair(map.GetName(), map.GetVersion()), true);
    // GetLibraryFolder ends in '/', so this is the program folder's "Cache".
    const std::wstring folder = GetLibraryFolder() + L"Cache";
    const std::filesystem::path folderPath = ToFileSystemPath(folder);
    std::error_code error;
    // is_directory is false both for a missing folder and for a failed check. Either way, creating
    // the folder is tried, and only a failure to create it is logged.
    if (!std::filesystem::is_directory(folderPath, error)) {
        std::filesystem::create_directory(folderPath, error);
        if (error) {
            LogBoth(3, L"The folder '" + folder + L"' does not exist. An error occurred while trying to create it. Error: " +
                           std::to_wstring(error.value()), true);
            return;
        }
    }
    map.SaveToFolder(folder, L"");
}

std::wstring CvDevMapper::GetLibraryFolder()
{
    std::lock_guard lock(m_lock);
    // Filled on the first call and reused from then on.
    if (m_libraryFolder.empty())
        m_libraryFolder = GetProgramFolder();
    return m_libraryFolder;
}

void CvDevMapper::SetSharedLogger(CLogger* logger)
{
    CLoggable::SetSharedLogger(logger);
    // Kept also as an atomic so that maps created later under m_lock get the same logger.
    m_sharedLogger = logger;
}

int CvDevMapper::SearchFiles(const std::string& name, const std::string& version, std::unique_ptr<CDevMap>& map)
{
    // The cache is searched before the library. A library hit is written into the cache, so later
    // searches find it there first.
    if (SearchCache(name, version, map) != 0)
        return -1;
    if (map)
        return 0;
    if (SearchLibrary(name, version, map) != 0)
        return -1;
    if (map)
        CacheDevMap(*map);
    return 0;
}

int CvDevMapper::SearchCache(const std::string& name, const std::string& version, std::unique_ptr<CDevMap>& map)
{
    Log(1, L"Searching in the cache...", true);
    // The list is built once per mapper. A listing that fails leaves the flag false, so the next
    // look-up lists the folder again.
    if (!m_cacheListBuilt) {
        Log(1, L"Collecting a list of files with device maps of the second version (*.dm2) in the cache folder", true);
        if (!CollectFiles(GetLibraryFolder() + L"Cache", L".dm2", m_cacheFiles))
            return -1;
        m_cacheListBuilt = true;
    }
    SearchList(m_cacheFiles, &CDevMap::LoadDm2, name, version, map);
    return 0;
}

int CvDevMapper::SearchLibrary(const std::string& name, const std::string& version, std::unique_ptr<CDevMap>& map)
{
    Log(1, L"Searching in the library...", true);
    // Both lists are collected into locals and kept only when both listings succeed, so a failure
    // leaves neither list half-built.
    if (!m_libraryListBuilt) {
        const std::wstring folder = GetLibraryFolder() + L"DevMaps";
        FileList iniFiles;
        FileList dm2Files;
        Log(1, L"Collecting a list of files with device maps of the first version (*.ini) in the library folder", true);
        if (!CollectFiles(folder, L".ini", iniFiles))
            return -1;
        Log(1, L"Collecting a list of files with device maps of the second version (*.dm2) in the library folder", true);
        if (!CollectFiles(folder, L".dm2", dm2Files))
            return -1;
        m_iniFiles = std::move(iniFiles);
        m_dm2Files = std::move(dm2Files);
        m_libraryListBuilt = true;
    }
    // In the library, a version 2 file wins over an .ini file of the same pair.
    SearchList(m_dm2Files, &CDevMap::LoadDm2, name, version, map);
    if (!map)
        SearchList(m_iniFiles, &CDevMap::LoadIni, name, version, map);
    return 0;
}

bool CvDevMapper::CollectFiles(const std::wstring& folder, const std::wstring& extension, FileList& files)
{
    namespace fs = std::filesystem;
    const fs::path folderPath = ToFileSystemPath(folder);
    std::error_code error;
    // A folder that is not there holds no maps; one that is there but cannot be listed is a failure.
    const bool exists = fs::exists(folderPath, error);
    std::vector<std::wstring> paths;
    if (!error && exists) {
        // An error from the iterator ends the loop and is reported below, even after some paths
        // were collected.
        for (fs::directory_iterator it(folderPath, error), end; !error && it != end; it.increment(error)) {
            // A file whose type cannot be read counts as not regular and is skipped, without
            // making the listing fail.
            std::error_code typeError;
            const std::wstring path = FromFileSystemPath(it->path());
            if (it->is_regular_file(typeError) && path.ends_with(extension))
                paths.push_back(path);
        }
    }
    if (error) {
        LogBoth(3, L"Can not read the folder '" + folder + L"': " + Utf8ToWide(error.message()), true);
        return false;
    }
    // The folder's own order is arbitrary; sorted, the choice between two files of one pair is repeatable.
    std::sort(paths.begin(), paths.end());
    // Only the path is stored; the file's device id is read later, in SearchList, when a search
    // first reaches it.
    for (const std::wstring& path : paths)
        files.push_back(std::make_unique<CDevMapIniFile>(path));
    return true;
}

void CvDevMapper::SearchList(FileList& files, Loader loader, const std::string& name, const std::string& version,
                             std::unique_ptr<CDevMap>& map)
{
    for (auto it = files.begin(); it != files.end();) {
        CDevMapIniFile& file = **it;
        // An empty name means the device id has not been read yet. It is read once and then kept
        // in the file object for every later search.
        if (file.GetName().empty()) {
            Log(1, L"Reading device id. File: '" + file.GetPath() + L"'", true);
            if (!file.ReadDeviceId()) {
                LogBoth(3, file.GetError(), true);
                // An unreadable file is dropped, so its error is logged only once.
                it = files.erase(it);
                continue;
            }
        }
        // A file of another pair stays in the list for later look-ups.
        if (file.GetName() != name || file.GetVersion() != version) {
            ++it;
            continue;
        }
        auto candidate = std::make_unique<CDevMap>(name, version);
        candidate->SetSharedLogger(m_sharedLogger.load());
        const std::wstring path = file.GetPath();
        // Calls LoadDm2 or LoadIni on the new map, through the member pointer.
        const bool loaded = ((*candidate).*loader)(path);
        // A matching file leaves the list either way: on success its map is returned, and on
        // failure it is not tried again while the loop goes on to the next file.
        it = files.erase(it);
        // A file whose body disagrees with its head is no map of this pair. One whose variables were all skipped
        // is an empty map: an operation that needs a variable then says which one it misses.
        if (loaded && candidate->IsSameDevice(name, version)) {
            map = std::move(candidate);
            return;
        }
        LogBoth(3, L"Error while reading device map from the file: '" + path + L"'", true);
    }
}

bool CvDevMapper::IsUnavailable(const std::string& name, const std::string& version) const
{
    return std::find(m_unavailableMaps.begin(), m_unavailableMaps.end(), std::make_pair(name, version)) !=
           m_unavailableMaps.end();
}

CDevMap* CvDevMapper::FindLoaded(const std::string& name, const std::string& version, std::size_t& position) const
{
    // A linear scan that returns the first map IsSameDevice accepts.
    for (std::size_t i = 0; i < m_loadedMaps.size(); ++i) {
        if (m_loadedMaps[i]->IsSameDevice(name, version)) {
            position = i;
            return m_loadedMaps[i].get();
        }
    }
    return nullptr;
}
