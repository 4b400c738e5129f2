// FBC::Ptr, the reference-counting handle through which every object of the Firebird binding is held.
#pragma once

#include <cassert>
#include <utility>

namespace FBC {

// Holds one reference on an object of the binding (an interface with AddRef and Release). Copies share the object;
// the last handle to let go destroys it. Not thread-safe: one connection's objects are used by one thread at a time.
template <class T>
class Ptr {
 public:
  Ptr() = default;

  // Takes the first (or a further) reference on `object`; null gives a null handle.
  explicit Ptr(T* object) : m_object(object != nullptr ? object->AddRef() : nullptr) {}

  Ptr(const Ptr& other) : m_object(other.m_object != nullptr ? other.m_object->AddRef() : nullptr) {}

  Ptr(Ptr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}

  // Takes the new reference before dropping the old one, so assigning a handle to itself keeps its object.
  Ptr& operator=(const Ptr& other) {
    T* object = other.m_object != nullptr ? other.m_object->AddRef() : nullptr;
    clear();
    m_object = object;
    return *this;
  }

  Ptr& operator=(Ptr&& other) noexcept {
    if (this != &other) {
      clear();
      m_object = std::exchange(other.m_object, nullptr);
    }
    return *this;
  }

  ~Ptr() { clear(); }

  // Drops the reference; the handle is null afterwards.
  void clear() {
    if (T* object = std::exchange(m_object, nullptr)) {
      object->Release();
    }
  }

  T* get() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

  T* operator->() const {
    assert(m_object != nullptr && "use of a null FBC handle");
    return m_object;
  }

 private:
  T* m_object = nullptr;
};

}  // namespace FBC
