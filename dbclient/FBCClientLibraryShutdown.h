// FBC::ClientLibraryShutdown, the ordered end of the client library before the process exits.
#pragma once

namespace FBC {

// Shuts the client library down when it goes, if the process loaded it: the embedded engine stops and its plug-ins
// are unloaded while the process still runs normally, instead of in the library's exit handler among the other
// static destructors. Make one in main before anything that attaches, so that it goes after the last detach and
// before exit; no database call may follow.
class ClientLibraryShutdown {
 public:
  ClientLibraryShutdown() = default;
  ~ClientLibraryShutdown();
  ClientLibraryShutdown(const ClientLibraryShutdown&) = delete;
  ClientLibraryShutdown& operator=(const ClientLibraryShutdown&) = delete;
};

}  // namespace FBC
