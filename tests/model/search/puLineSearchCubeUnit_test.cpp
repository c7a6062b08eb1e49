/*
 * Checks that a grid of segments files each one under the cells of its two end points only, and
 * that collecting lists a segment once and leaves its mark bit clear.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "model/core/puCollisionBaseComponentARecords.h"
#include "model/search/puLineSearchCubeUnit.h"

namespace {

TpuFacetIntersect Segment(const TVector3d& a, const TVector3d& b) {
  TpuFacetIntersect s;
  s.StartPoint = a;
  s.EndPoint = b;
  return s;
}

TEST(LineSearchCube, SegmentsAreFoundAtTheirEnds) {
  TLineSearchCube cube(TpuBoundBox3f(0, 10, 0, 10, 0, 10), 1);
  // With cells of 1, the ends of c at 7.1 and 7.3 both round to cell 7.
  TpuFacetIntersect a = Segment({1, 1, 1}, {4, 1, 1}), b = Segment({4, 1, 1}, {4, 5, 1}),
                    c = Segment({7.1, 7, 7}, {7.3, 7, 7});
  a.Flags = 0x21;  // a stale mark goes on insertion, the other bits stay
  for (TpuFacetIntersect* s : {&a, &b, &c}) cube.Insert(s);
  EXPECT_EQ(a.Flags, 0x01);

  TList list;
  EXPECT_TRUE(cube.CollectPointCell({4, 1, 1}, list));
  EXPECT_EQ(list.Count(), 2) << "both segments meeting at the point";
  list.SetCount(0);
  EXPECT_TRUE(cube.CollectPointCell({7, 7, 7}, list));
  EXPECT_EQ(list.Count(), 1) << "both ends in one cell give one reference";
  // Two cells each for a and b, one for c: 2 + 2 + 1.
  EXPECT_EQ(cube.RefCount(), 5);
  list.SetCount(0);
  EXPECT_FALSE(cube.CollectPointCell({2.5f, 1, 1}, list)) << "not found along its interior";
  // Five references yield three segments, as repeats are dropped.
  EXPECT_TRUE(cube.CollectInBox({0, 0, 0}, {10, 10, 10}, list));
  EXPECT_EQ(list.Count(), 3);
  for (TpuFacetIntersect* s : {&a, &b, &c}) EXPECT_EQ(s->Flags & 0x20, 0);
}

}  // namespace
