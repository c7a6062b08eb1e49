/*
 * Checks that components are freed by their owner, newest first, and that deleting or moving one
 * takes it off the owner's list.
 */
#include "platform/Component.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class TNamed : public TComponent {
 public:
  TNamed(std::string name, std::string* log, TComponent* owner)
      : TComponent(owner), name_(std::move(name)), log_(log) {}
  ~TNamed() override { *log_ += name_; }

 private:
  std::string name_;
  std::string* log_;
};

TEST(Component, OwnersFreeTheirComponentsNewestFirstAndOnlyOnce) {
  // Declared before other, so it outlives the moved component, whose destructor still writes to
  // it.
  std::string log;
  auto* owner = new TComponent;
  new TNamed("a", &log, owner);
  auto* b = new TNamed("b", &log, owner);
  new TNamed("c", &log, owner);
  delete b;  // leaves the owner's list
  EXPECT_EQ(owner->ComponentCount(), 2);

  TComponent other;
  auto* moved = new TNamed("d", &log, owner);
  other.InsertComponent(moved);
  EXPECT_EQ(moved->GetOwner(), &other);
  EXPECT_EQ(owner->ComponentCount(), 2);

  delete owner;
  // b was deleted by hand, then the owner freed c before a; d is absent because it had moved to
  // other.
  EXPECT_EQ(log, "bca");
  EXPECT_EQ(other.Components(0), moved);
  EXPECT_EQ(other.Components(1), nullptr);
}

}  // namespace
