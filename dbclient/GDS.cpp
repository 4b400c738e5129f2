// Finding, loading and binding the Firebird client library.
#include "dbclient/GDS_p.h"

#include "dbclient/FBCLockFolder.h"
#include "dbclient/values/LogicExceptionImpl.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <dlfcn.h>
#include <langinfo.h>

#include <clocale>
#include <cstdlib>
#include <string_view>

namespace fbc_internals {

namespace {

constexpr int32_t kLoadedApiLevel = 60;

bool IsUtf8CodeSet(std::string_view codeSet) {
  return codeSet == "UTF-8" || codeSet == "utf8" || codeSet == "UTF8" || codeSet == "utf-8";
}

// The client library converts database file names with the C library's character-type locale, which is "C"
// (ASCII) in a program that never set one: a path such as ".../Склад/LoggersDB.fdb" then "cannot transliterate".
// Paths are UTF-8 here, so the character types become UTF-8; LC_NUMERIC stays, numbers keep their '.'.
void UseUtf8CharacterTypes() {
  if (IsUtf8CodeSet(nl_langinfo(CODESET))) {
    return;
  }
  for (const char* name : {"C.UTF-8", "C.utf8", "en_US.UTF-8", "en_US.utf8"}) {
    if (std::setlocale(LC_CTYPE, name) != nullptr) {
      return;
    }
  }
}

}  // namespace

GDS& GDS::ProcessLoader() {
  // Never destroyed: the engine's threads and exit handlers may still run inside the library while static
  // objects are destroyed, so the library must stay mapped until the process ends.
  static GDS* const loader = new GDS(&GDS::DefaultCandidates);
  return *loader;
}

GDS& GDS::Call() {
  GDS& loader = ProcessLoader();
  loader.Load();
  return loader;
}

int GDS::ShutdownProcessLibrary(unsigned int timeoutMilliseconds) {
  GDS& loader = ProcessLoader();
  if (!loader.IsReady()) {
    return 0;
  }
  return loader.fb_shutdown(timeoutMilliseconds, fb_shutrsn_app_stopped);
}

std::vector<std::string> GDS::DefaultCandidates() {
  std::vector<std::string> candidates;
  const std::wstring programFolder = GetProgramFolder();
  if (!programFolder.empty()) {
    const std::filesystem::path folder = ToFileSystemPath(programFolder);
    candidates.push_back((folder / "libfbclient.so.2").string());
    candidates.push_back((folder / "libfbclient.so").string());
  }
  if (const char* root = std::getenv("FIREBIRD"); root != nullptr && *root != '\0') {
    candidates.push_back((std::filesystem::path(root) / "lib" / "libfbclient.so.2").string());
  }
  candidates.push_back("libfbclient.so.2");
  candidates.push_back("libfbclient.so");
  return candidates;
}

GDS::GDS(CandidateList candidates) : m_candidates(std::move(candidates)) {}

GDS::~GDS() = default;

void GDS::LibraryCloser::operator()(void* module) const { dlclose(module); }

void GDS::Load() {
  if (m_ready.load()) {
    return;
  }
  std::lock_guard lock(m_loadMutex);
  if (m_ready.load()) {
    return;
  }
  UseUtf8CharacterTypes();
  // The engine reads FIREBIRD_LOCK when it starts, so the lock folder is settled before the library is.
  FBC::LockFolder::Engine();
  // A library that failed to bind is let go first, so that the search really looks at the files again.
  m_module.reset();
  void* module = OpenFirstCandidate();
  if (module == nullptr) {
    throw LogicExceptionImpl("GDS::Call()", "Can't find or load FBCLIENT.DLL or GDS32.DLL");
  }
  m_module.reset(module);
  m_clientApiLevel = kLoadedApiLevel;
  Bind();
  m_ready = true;
}

void* GDS::OpenFirstCandidate() const {
  for (const std::string& candidate : m_candidates()) {
    if (void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      return module;
    }
  }
  return nullptr;
}

void GDS::Bind() {
#define FBC_BIND_ENTRY_POINT(name)                                                             \
  name = reinterpret_cast<decltype(&::name)>(dlsym(m_module.get(), #name));                    \
  if (name == nullptr) {                                                                       \
    throw LogicExceptionImpl("GDS:gds()", "Entry-point %s not found", #name);                   \
  }
  FBC_ENTRY_POINTS(FBC_BIND_ENTRY_POINT)
#undef FBC_BIND_ENTRY_POINT
}

}  // namespace fbc_internals
