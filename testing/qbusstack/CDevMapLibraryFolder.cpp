// A temporary program folder with the test device maps.
#include "testing/qbusstack/CDevMapLibraryFolder.h"

#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <cstdlib>
#include <stdexcept>
#include <string>

// mkdtemp replaces the trailing XXXXXX of `pattern` in place and creates the folder, so `pattern`
// then holds its real name; if it fails, the constructor throws before the program folder is
// touched.
CDevMapLibraryFolder::CDevMapLibraryFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "kelvaro-devmaps-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed for " + pattern);
    m_folder = pattern;
    std::filesystem::copy(KELVARO_DEVMAPS_DIR, m_folder / "DevMaps");
    SetProgramFolder(FromFileSystemPath(m_folder));
    m_mapper = std::make_unique<CvDevMapper>();
}

CDevMapLibraryFolder::~CDevMapLibraryFolder()
{
    m_mapper.reset();
    SetProgramFolder(L"");
    // The error_code overload keeps remove_all from throwing out of the destructor when the folder
    // cannot be deleted.
    std::error_code error;
    std::filesystem::remove_all(m_folder, error);
}
