// The model's event holder: what it takes, what copies and moves leave
// behind, and that an exception from the callable reaches the caller.

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "model/core/SysEvent.h"

namespace {

TEST(SysEvent, CallablesThatTestFalseLeaveTheEventEmptyAndAnEmptyCallDoesNothing) {
  std::function<void(int*)> none;
  void (*nilFunction)(int*) = nullptr;
  for (const TSysEvent<int*>& e :
       {TSysEvent<int*>(), TSysEvent<int*>(nullptr), TSysEvent<int*>(none), TSysEvent<int*>(nilFunction)}) {
    EXPECT_FALSE(e);
    e(nullptr);
  }
  TSysEvent<int*> captureless = [](int* p) { ++*p; };
  int n = 0;
  ASSERT_TRUE(captureless);
  captureless(&n);
  EXPECT_EQ(n, 1);
}

TEST(SysEvent, CopiesCallTheirOwnCallableAndMovesEmptyTheSource) {
  int calls = 0;
  TSysEvent<int> e = [&calls, counted = 0](int step) mutable {
    counted += step;
    calls = counted;
  };
  TSysEvent<int> copy = e;
  e(1);
  e(1);
  copy(5);  // its own copy of the lambda's state: counted starts at 0 again
  EXPECT_EQ(calls, 5);
  TSysEvent<int> moved = std::move(e);
  EXPECT_FALSE(e);  // NOLINT(bugprone-use-after-move): what a move leaves behind is under test
  moved(1);
  EXPECT_EQ(calls, 3);
  moved = copy;  // the old callable goes, the copy's state comes along
  moved(1);
  EXPECT_EQ(calls, 6);
  moved = nullptr;
  EXPECT_FALSE(moved);
}

TEST(SysEvent, AnExceptionOfTheCallableReachesTheCaller) {
  TSysEvent<int> e = [](int) { throw std::runtime_error("listener failed"); };
  EXPECT_THROW(e(0), std::runtime_error);
}

}  // namespace
