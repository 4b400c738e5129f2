// FBC::WrongType: a conversion refused between a column's SQL type and a program value.
#pragma once

#include "dbclient/values/FBCLogicException.h"

namespace FBC {

class WrongType : public LogicException {
 public:
  ~WrongType() override = default;
};

}  // namespace FBC
