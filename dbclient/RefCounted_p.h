// fbc_internals::RefCounted, the reference count shared by every implementation class of the binding.
#pragma once

#include <cstdint>

namespace fbc_internals {

// Implements AddRef and Release of `Interface`: the object starts with no reference and deletes itself when the
// last one is released. The derived destructor must not throw; it catches what its clean-up raises.
template <class Interface>
class RefCounted : public Interface {
 public:
  RefCounted() = default;
  RefCounted(const RefCounted&) = delete;
  RefCounted& operator=(const RefCounted&) = delete;

  Interface* AddRef() override {
    ++m_refCount;
    return this;
  }

  void Release() override {
    if (--m_refCount <= 0) {
      delete this;
    }
  }

 private:
  int32_t m_refCount = 0;
};

}  // namespace fbc_internals
