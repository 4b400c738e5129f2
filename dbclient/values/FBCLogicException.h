// Usage errors of the database interface: bad arguments, values out of range, wrong call order.
#pragma once

#include "dbclient/values/FBCException.h"

namespace FBC {

class LogicException : public Exception
{
public:
    ~LogicException() override = default;
};

}
