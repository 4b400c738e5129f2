// Reference counting of the binding's handles.
#include "dbclient/FBCPtr.h"
#include "dbclient/RefCounted_p.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// FBC::Ptr drives the object's lifetime through this AddRef/Release pair. The destructor is
// protected, so the object cannot be deleted through the interface.
class IProbe {
 public:
  virtual IProbe* AddRef() = 0;
  virtual void Release() = 0;

 protected:
  virtual ~IProbe() = default;
};

// Counts the objects alive, so a test sees exactly when the last handle destroys one.
class ProbeImpl : public fbc_internals::RefCounted<IProbe> {
 public:
  // m_alive refers to a counter owned by the test, and that counter must outlive every probe.
  explicit ProbeImpl(int& alive) : m_alive(alive) { ++m_alive; }
  ~ProbeImpl() override { --m_alive; }

 private:
  int& m_alive;
};

using Probe = FBC::Ptr<IProbe>;

}  // namespace

// Copying and assigning each add a reference. After first and second are cleared, third alone
// keeps the object alive until the scope ends.
TEST(Ptr, LastHandleDestroysTheObject) {
  int alive = 0;
  {
    Probe first(new ProbeImpl(alive));
    Probe second = first;
    Probe third;
    third = second;
    EXPECT_EQ(third.get(), first.get());
    first.clear();
    second.clear();
    EXPECT_FALSE(first);
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);
}

TEST(Ptr, AssignmentToItselfKeepsTheObject) {
  int alive = 0;
  Probe only(new ProbeImpl(alive));
  IProbe* object = only.get();
  Probe& same = only;
  // Assigning the handle to itself through a reference must keep the count above zero throughout,
  // or the only object would be destroyed.
  only = same;
  EXPECT_EQ(only.get(), object);
  EXPECT_EQ(alive, 1);
}

TEST(Ptr, AssigningReleasesTheOldObjectAndMovingTransfersTheReference) {
  int alive = 0;
  Probe a(new ProbeImpl(alive));
  Probe b(new ProbeImpl(alive));
  // Taking b's object drops a's old object, so alive falls from 2 to 1. The move then leaves a
  // null and adds no reference, so c alone keeps the object once b is cleared.
  a = b;
  EXPECT_EQ(alive, 1);
  Probe c = std::move(a);
  EXPECT_FALSE(a);
  b.clear();
  EXPECT_EQ(alive, 1);
  c = Probe();
  EXPECT_EQ(alive, 0);
}

TEST(Ptr, NullHandlesCopyAsNull) {
  // Copying, assigning and clearing null handles must work without any object to count.
  Probe empty;
  Probe copy = empty;
  copy = empty;
  copy.clear();
  EXPECT_FALSE(copy);
}
