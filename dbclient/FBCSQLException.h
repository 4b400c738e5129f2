// FBC::SQLException: a call into the client library that the engine answered with an error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dbclient/FBCLockFolderRefusal.h"
#include "dbclient/values/FBCException.h"

namespace FBC {

class SQLException : public Exception {
 public:
  ~SQLException() override = default;
  // The SQL code the client library derives from the status, -999 when there is none.
  virtual int32_t SqlCode() const noexcept = 0;
  // The engine's error code (the second status word), 0 when the status held no error.
  virtual int32_t EngineCode() const noexcept = 0;
  // Every engine error code of the status, in order (the first is EngineCode()).
  virtual const std::vector<int32_t>& EngineCodes() const noexcept = 0;
  // The operating system's error number the status carries (errno of the engine's file or socket call), 0 when
  // it carries none.
  virtual int32_t SystemError() const noexcept = 0;
  // The engine's message lines, without the SQL code and the exception's own text.
  virtual const std::string& EngineMessage() const noexcept = 0;
  // Why the embedded engine's lock folder cannot be used, when that stopped the call before the engine was called or
  // after it attached; Kind::None otherwise (also when the engine itself refused its lock folder).
  virtual const LockFolderRefusal& GetLockFolderRefusal() const noexcept = 0;
};

}  // namespace FBC
