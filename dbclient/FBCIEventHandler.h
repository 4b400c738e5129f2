// FBC::IEventHandler, what an event set calls when one of its events has been posted.
#pragma once

#include <cstdint>
#include <string>

#include "dbclient/FBCIEvents.h"

namespace FBC {

// Implemented by the application and registered with IEvents::Add; the set does not own it. Called from
// IEvents::Dispatch on the thread that dispatches. An exception thrown here leaves Dispatch.
class IEventHandler {
 public:
  // `events` is the set (a reference held for the call), `name` the event, `count` how many times it was posted
  // since the previous call for this entry.
  virtual void OnEvent(Events events, const std::string& name, uint32_t count) = 0;

 protected:
  virtual ~IEventHandler() = default;
};

}  // namespace FBC
