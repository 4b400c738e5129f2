// Finding, loading and binding the Firebird client library.
#include "dbclient/GDS_p.h"

#include "dbclient/values/LogicExceptionImpl.h"
#include "foundation/ModulePath.h"
#include "foundation/Utf8.h"

#include <dlfcn.h>

#include <cstdlib>

namespace fbc_internals {

namespace {

constexpr int32_t kLoadedApiLevel = 60;

}  // namespace

GDS& GDS::Call() {
  // Never destroyed: the engine's threads and exit handlers may still run inside the library while static
  // objects are destroyed, so the library must stay mapped until the process ends.
  static GDS* const loader = new GDS(&GDS::DefaultCandidates);
  loader->Load();
  return *loader;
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
