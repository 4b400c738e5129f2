// The lists in which a database or a transaction keeps the objects bound to it.
#pragma once

#include "dbclient/values/LogicExceptionImpl.h"

#include <algorithm>
#include <vector>

namespace fbc_internals {

// Adds `item` to `list`. A null item is the caller's mistake: LogicException with `context` and `message`.
template <class Item>
void AttachTo(std::vector<Item*>& list, Item* item, const char* context, const char* message) {
  if (item == nullptr) {
    throw LogicExceptionImpl(context, "%s", message);
  }
  list.push_back(item);
}

// Removes the first entry of `item`, if any.
template <class Item>
void RemoveFirst(std::vector<Item*>& list, Item* item) {
  if (auto found = std::find(list.begin(), list.end(), item); found != list.end()) {
    list.erase(found);
  }
}

// RemoveFirst; a null item is refused as by AttachTo.
template <class Item>
void DetachFrom(std::vector<Item*>& list, Item* item, const char* context, const char* message) {
  if (item == nullptr) {
    throw LogicExceptionImpl(context, "%s", message);
  }
  RemoveFirst(list, item);
}

}  // namespace fbc_internals
