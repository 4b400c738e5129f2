// fbc_internals::GDS, the run-time binding of the Firebird client library's entry points.
#pragma once

#include <ibase.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The entry points the binding calls, in the order in which they are bound.
#define FBC_ENTRY_POINTS(X)                                                                                   \
  X(isc_create_database) X(isc_attach_database) X(isc_detach_database) X(isc_drop_database)                  \
  X(isc_database_info) X(isc_open_blob2) X(isc_create_blob2) X(isc_close_blob) X(isc_cancel_blob)            \
  X(isc_get_segment) X(isc_put_segment) X(isc_blob_info) X(isc_array_lookup_bounds) X(isc_array_get_slice)   \
  X(isc_array_put_slice) X(isc_vax_integer) X(isc_sqlcode) X(isc_sql_interprete) X(fb_interpret)             \
  X(isc_que_events) X(isc_cancel_events) X(isc_start_multiple) X(isc_commit_transaction)                     \
  X(isc_commit_retaining) X(isc_rollback_transaction) X(isc_rollback_retaining) X(isc_dsql_execute_immediate) \
  X(isc_dsql_allocate_statement) X(isc_dsql_describe) X(isc_dsql_describe_bind) X(isc_dsql_prepare)          \
  X(isc_dsql_execute) X(isc_dsql_execute2) X(isc_dsql_fetch) X(isc_dsql_free_statement)                      \
  X(isc_dsql_set_cursor_name) X(isc_dsql_sql_info) X(isc_service_attach) X(isc_service_detach)               \
  X(isc_service_start) X(isc_service_query) X(fb_shutdown) X(fb_cancel_operation)

namespace fbc_internals {

// Loads the client library on first use and holds its entry points, one member per entry point, named as the
// library exports it: `GDS::Call().isc_attach_database(status, ...)`. The process-wide loader is never destroyed
// and never unloads the library. Loading is serialised, so two connections may make their first call at once.
class GDS {
 public:
  using CandidateList = std::function<std::vector<std::string>()>;

  // The process-wide loader, loaded and bound. Throws FBC::LogicException when no candidate loads or an entry
  // point is missing; the next call then searches and binds again.
  static GDS& Call();

  // Shuts the process-wide library down if it was loaded: fb_shutdown detaches what is still attached, stops the
  // engine and unloads its plug-ins, waiting up to the time-out. Returns fb_shutdown's result, 0 when nothing was
  // loaded (nothing is loaded for it). No call into the library may follow.
  static int ShutdownProcessLibrary(unsigned int timeoutMilliseconds);

  // The library files tried in order: "libfbclient.so.2" and "libfbclient.so" in the program folder,
  // "$FIREBIRD/lib/libfbclient.so.2", then "libfbclient.so.2" and "libfbclient.so" by the system's search.
  static std::vector<std::string> DefaultCandidates();

  // A loader over its own candidate list; tests use it with stand-in libraries.
  explicit GDS(CandidateList candidates);
  ~GDS();
  GDS(const GDS&) = delete;
  GDS& operator=(const GDS&) = delete;

  // Loads and binds unless already done; throws as Call does.
  void Load();
  bool IsReady() const { return m_ready.load(); }
  // 0 until a library is loaded, then 60.
  int32_t ClientApiLevel() const { return m_clientApiLevel.load(); }

#define FBC_DECLARE_ENTRY_POINT(name) decltype(&::name) name = nullptr;
  FBC_ENTRY_POINTS(FBC_DECLARE_ENTRY_POINT)
#undef FBC_DECLARE_ENTRY_POINT

 private:
  struct LibraryCloser {
    void operator()(void* module) const;
  };

  static GDS& ProcessLoader();
  void* OpenFirstCandidate() const;
  void Bind();

  CandidateList m_candidates;
  std::mutex m_loadMutex;
  std::atomic<bool> m_ready{false};
  std::atomic<int32_t> m_clientApiLevel{0};
  std::unique_ptr<void, LibraryCloser> m_module;
};

}  // namespace fbc_internals
