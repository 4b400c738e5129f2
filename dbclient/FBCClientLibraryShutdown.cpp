// The ordered end of the client library.
#include "dbclient/FBCClientLibraryShutdown.h"

#include "dbclient/GDS_p.h"

namespace FBC {

namespace {

// Time given to attachments that are still open and to the engine's threads.
constexpr unsigned int kShutdownTimeoutMilliseconds = 30'000;

}  // namespace

ClientLibraryShutdown::~ClientLibraryShutdown() {
  // A failed shutdown leaves the library's exit handler to finish the work; the process ends either way.
  fbc_internals::GDS::ShutdownProcessLibrary(kShutdownTimeoutMilliseconds);
}

}  // namespace FBC
