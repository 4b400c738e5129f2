// FBC::SQLException: a call into the client library that the engine answered with an error.
#pragma once

#include <cstdint>

#include "dbclient/values/FBCException.h"

namespace FBC {

class SQLException : public Exception {
 public:
  ~SQLException() override = default;
  // The SQL code the client library derives from the status, -999 when there is none.
  virtual int32_t SqlCode() const noexcept = 0;
  // The engine's error code (the second status word), 0 when the status held no error.
  virtual int32_t EngineCode() const noexcept = 0;
};

}  // namespace FBC
