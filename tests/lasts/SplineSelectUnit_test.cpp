// Selection regions on curves: the cases of a curve inside, entering,
// leaving, passing through and missing a region, the region applied twice,
// corners given the other way round, and the list's own upkeep.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lasts/SplineSelectUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// The points of a spline as "x" for ordinary and "x*" for selected ones.
std::string Walk(const TSysSpline& s) {
  std::string out;
  for (TSysVertex* v : s.Points()) {
    if (!out.empty()) out += ' ';
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g%s", double(v->X), (v->Flags & 1) ? "*" : "");
    out += buf;
  }
  return out;
}

// The square 0 <= x <= 2, 0 <= z <= 2 swept along y; Reversed gives the
// corners clockwise, which turns the normals the other way.
void AddSquare(TniSplineSelect& sel, bool reversed) {
  const TVector3f up{0, 3, 0};
  const TVector3f c[4] = {{0, 0, 0}, {2, 0, 0}, {2, 0, 2}, {0, 0, 2}};
  if (reversed)
    sel.AddRegion(c[3], up, c[2], up, c[1], up, c[0], up);
  else
    sel.AddRegion(c[0], up, c[1], up, c[2], up, c[3], up);
}

TEST(TniSplineSelect, RegionCases) {
  struct TCase {
    const char* What;
    std::vector<float> Xs;  // at z = 1, y = 5
    int Applications;
    std::string Expected;
  };
  const std::vector<TCase> cases{
      {"wholly inside", {0.5f, 1, 1.5f}, 1, "0.5* 1* 1.5"},
      {"passing through", {-1, 3}, 1, "-1 0* 2 3"},
      {"leaving", {1, 3}, 1, "1* 2 3"},
      {"entering", {-1, 1, 1.5f}, 1, "-1 0* 1* 1.5"},
      {"missing", {3, 4, 5}, 1, "3 4 5"},
      {"through, applied twice", {-1, 3}, 2, "-1 0* 2 3"},
      {"in and out twice, applied twice", {0.5f, 4, 1, -2}, 2, "0.5* 2 4 2* 1* 0 -2"},
  };
  for (bool reversed : {false, true})
    for (const TCase& c : cases) {
      TSysSplineList list;
      auto* s = new TSysSpline();
      for (float x : c.Xs) s->AddPoint({x, 5, 1});
      list.Add(s);
      TniSplineSelect sel;
      AddSquare(sel, reversed);
      for (int i = 0; i < c.Applications; ++i) sel.ApplyToModel(list);
      EXPECT_EQ(Walk(*s), c.Expected) << c.What << (reversed ? " (reversed)" : "");
    }
}

TEST(TniSplineSelect, ClosedSplineIsNotWrappedAndEveryRegionApplies) {
  TSysSplineList list;
  auto* s = new TSysSpline();
  for (float x : {1.0f, 5.0f, 9.0f}) s->AddPoint({x, 0, 1});
  s->SetClosed(true);
  list.Add(s);
  TniSplineSelect sel;
  AddSquare(sel, false);
  // A second square round x = 9: its point is the last one, which starts
  // no pair, and the closing segment back to x = 1 is not walked.
  const TVector3f up{0, 1, 0};
  sel.AddRegion({8, 0, 0}, up, {10, 0, 0}, up, {10, 0, 2}, up, {8, 0, 2}, up);
  sel.ApplyToModel(list);
  EXPECT_EQ(Walk(*s), "1* 2 5 8* 9");
}

TEST(TniSplineSelect, ListUpkeep) {
  TniSplineSelect sel;
  AddSquare(sel, false);
  AddSquare(sel, true);
  AddSquare(sel, false);
  ASSERT_EQ(sel.Count, 3);
  TniSplineSelectEntry* middle = sel.First->Next;
  sel.Remove(middle);
  EXPECT_EQ(sel.Count, 2);
  EXPECT_EQ(sel.First->Next, sel.Last);
  EXPECT_EQ(sel.Last->Prev, sel.First);
  EXPECT_EQ(middle->Next, nullptr);
  sel.Remove(middle);  // no longer a member
  EXPECT_EQ(sel.Count, 2);
  TniSplineSelectEntry* last = sel.Last;
  sel.Remove(last);
  EXPECT_EQ(sel.Last, sel.First);
  sel.Append(middle);
  EXPECT_EQ(sel.Last, middle);
  EXPECT_EQ(sel.Count, 2);
  delete last;
  sel.Clear();
  EXPECT_EQ(sel.Count, 0);
  EXPECT_EQ(sel.First, nullptr);
  EXPECT_EQ(sel.Last, nullptr);
}

}  // namespace
