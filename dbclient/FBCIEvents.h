// FBC::IEvents, a set of named database events with their handlers, and its handle FBC::Events.
#pragma once

#include <string>
#include <vector>

#include "dbclient/FBCIDatabase.h"
#include "dbclient/FBCPtr.h"

namespace FBC {

class IEventHandler;

// Made by EventsFactory on one database and held through FBC::Events handles. The engine's notification
// arrives on a thread of the client library and is only stored; Dispatch, called on the thread that owns the
// database objects, runs the handlers of the events posted since the previous notification. The first
// notification after Add only records the current counts and runs no handler. Disconnecting the database
// clears the set and unbinds it. Every failure throws an FBC::Exception.
class IEvents {
 public:
  static constexpr size_t kMaxNameBytes = 127;
  // The whole request block: a version byte, then per event a length byte, the name and a 4-byte count.
  static constexpr size_t kMaxBlockBytes = 32766;

  // Registers `name` with `handler` (not owned; it must outlive its entry) and queues the request again. A name
  // may be added more than once, each entry with its own handler. An empty name, a name of more than 127
  // bytes, a block that would pass 32766 bytes or a null handler throw FBC::LogicException before anything
  // changes. The entry stays registered when the request cannot be queued (detached database, engine error);
  // a later Add, Drop or Dispatch queues again.
  virtual void Add(const std::string& name, IEventHandler* handler) = 0;
  // Removes the first entry of `name` and queues again; a name that is not registered only re-queues, an empty
  // set does nothing. Bad names throw as in Add.
  virtual void Drop(const std::string& name) = 0;
  // Replaces `names` with the registered names in registration order.
  virtual void List(std::vector<std::string>& names) = 0;
  // Withdraws the request and forgets every entry.
  virtual void Clear() = 0;
  // Runs the handler of every event whose count has grown since the last notification, with the growth, then
  // queues again. Nothing happens on an empty set; without a notification it only makes sure the request is
  // queued. A handler's exception goes to the caller with that event marked seen and the request not queued
  // again; the next Dispatch carries on with the events not yet looked at.
  virtual void Dispatch() = 0;
  // The database of the set; throws FBC::LogicException once the database has unbound it.
  virtual Database DatabasePtr() = 0;

  virtual IEvents* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IEvents() = default;
};

using Events = Ptr<IEvents>;

}  // namespace FBC
