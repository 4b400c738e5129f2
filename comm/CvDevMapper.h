// The device-map library: finds the map of a logger by device name and version in "Cache" and "DevMaps".
#pragma once

#include "comm/CDevMap.h"
#include "comm/CDevMapIniFile.h"
#include "foundation/CLoggable.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

// Keeps the maps it has loaded and the (name, version) pairs that have none; copies every map it finds
// in the library or is given into the cache as a version 2 file. Each worker that talks to loggers owns
// one; FindDevMap, AddDevMap and GetLoadedMap may be called from several threads. The maps handed out stay
// owned by the mapper and live as long as it does.
class CvDevMapper : public CLoggable
{
public:
    CvDevMapper();
    CvDevMapper(const CvDevMapper&) = delete;
    CvDevMapper& operator=(const CvDevMapper&) = delete;
    ~CvDevMapper() override;

    // 0 when the look-up worked: `map` is the loaded map, or null when no file holds one (the pair is then
    // remembered and not searched again). -1 when a folder could not be read (`map` null); the next
    // look-up tries again. A map file that cannot be read is logged once and passed over.
    std::int8_t FindDevMap(const std::string& name, const std::string& version, CDevMap*& map);

    // Adds a copy of a map the caller built (from a logger's variable list) and writes it into the cache;
    // returns its position for GetLoadedMap. When a map of that name and version is loaded already,
    // returns that one's position and writes nothing.
    std::size_t AddDevMap(const CDevMap& map);

    // Null for a position that holds no map.
    CDevMap* GetLoadedMap(std::size_t position);

    // Writes the map into the "Cache" folder, creating that folder when needed. A file that cannot be
    // written is not reported.
    void CacheDevMap(CDevMap& map);

    // The folder that holds "DevMaps" and "Cache", with a trailing '/'; the program folder.
    std::wstring GetLibraryFolder();

    // The maps read from files and the ones added later log to this shared logger as well.
    void SetSharedLogger(CLogger* logger) override;

private:
    using FileList = std::vector<std::unique_ptr<CDevMapIniFile>>;
    using Loader = bool (CDevMap::*)(const std::wstring&);

    int SearchFiles(const std::string& name, const std::string& version, std::unique_ptr<CDevMap>& map);
    int SearchCache(const std::string& name, const std::string& version, std::unique_ptr<CDevMap>& map);
    int SearchLibrary(const std::string& name, const std::string& version, std::unique_ptr<CDevMap>& map);
    // Appends the files of `folder` with that extension; false when the folder exists but cannot be read.
    bool CollectFiles(const std::wstring& folder, const std::wstring& extension, FileList& files);
    // Looks for the pair in one list; a file that fails is logged and dropped from the list.
    void SearchList(FileList& files, Loader loader, const std::string& name, const std::string& version,
                    std::unique_ptr<CDevMap>& map);
    bool IsUnavailable(const std::string& name, const std::string& version) const;
    CDevMap* FindLoaded(const std::string& name, const std::string& version, std::size_t& position) const;

    std::atomic<CLogger*> m_sharedLogger{nullptr};
    std::wstring m_libraryFolder;
    std::vector<std::unique_ptr<CDevMap>> m_loadedMaps;
    std::vector<std::pair<std::string, std::string>> m_unavailableMaps;
    bool m_cacheListBuilt = false;
    bool m_libraryListBuilt = false;
    FileList m_cacheFiles;
    FileList m_iniFiles;
    FileList m_dm2Files;
    std::recursive_mutex m_lock;
};
