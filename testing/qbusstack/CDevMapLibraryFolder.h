// A temporary program folder whose "DevMaps" holds the maps of testing/devmaps, with a map library over it.
#pragma once

#include "comm/CvDevMapper.h"

#include <filesystem>
#include <memory>

// Points the program folder at itself while it lives and restores the default afterwards; removes
// the folder with everything the library cached. One at a time per process.
class CDevMapLibraryFolder
{
public:
    CDevMapLibraryFolder();
    ~CDevMapLibraryFolder();
    CDevMapLibraryFolder(const CDevMapLibraryFolder&) = delete;
    CDevMapLibraryFolder& operator=(const CDevMapLibraryFolder&) = delete;

    CvDevMapper& Mapper() { return *m_mapper; }

private:
    std::filesystem::path m_folder;
    std::unique_ptr<CvDevMapper> m_mapper;
};
