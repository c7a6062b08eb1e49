// Spline lists: ownership when splines change lists, splitting, bounds and
// centres as tables, and the model carrying its splines, sketches and
// objects through copies, appends, transforms and bounds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"

namespace {

// The spline is on the heap and belongs to the caller until a list takes it; one that never enters
// a list, or is removed from it, has to be deleted by hand.
TSysSpline* NewSpline(const std::vector<TVector3f>& points, bool closed = false, const std::string& name = "") {
  auto* s = new TSysSpline();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  s->Name = name;
  return s;
}

// The point tables below differ in X alone, so the X values are enough to tell order and content.
std::vector<float> Xs(const TSysSpline& s) {
  std::vector<float> out;
  for (const TSysVertex* v : s.Points()) out.push_back(v->X);
  return out;
}

// The index counts from 0 and is not checked, so it has to stay below PointCount.
TSysVertex* PointAt(const TSysSpline& s, int index) {
  TSysVertex* v = s.FirstPoint;
  while (index-- > 0) v = v->Next;
  return v;
}

TEST(SplineList, AddListHandsTheSplinesOverOnce) {
  TSysSplineList a, b;
  a.Add(NewSpline({{0, 0, 0}}));
  b.Add(NewSpline({{1, 0, 0}}));
  b.Add(NewSpline({{2, 0, 0}}));
  // The spline objects themselves move behind those already in a, giving the order 0, 1, 2. The
  // source must end up empty, since each list frees what it still holds.
  a.AddList(b);
  EXPECT_EQ(a.SplineCount, 3);
  EXPECT_EQ(b.SplineCount, 0);
  EXPECT_EQ(b.FirstSpline, nullptr);
  EXPECT_EQ(a.LastSpline->FirstPoint->X, 2);
  // The seam between the old tail and the first spline taken over has to be linked in both
  // directions.
  EXPECT_EQ(a.FirstSpline->NextSpline->PrevSpline, a.FirstSpline);
  // Both lists go out of scope here: a spline freed twice would show under
  // the address sanitizer.
}

TEST(SplineList, RemovedSplinesLeaveNoLinksBehind) {
  TSysSplineList list;
  TSysSpline* a = NewSpline({{0, 0, 0}}, /*closed=*/false, "cut");
  TSysSpline* b = NewSpline({{1, 0, 0}}, /*closed=*/false, "rim");
  TSysSpline* c = NewSpline({{2, 0, 0}}, /*closed=*/false, "cut");
  list.Add(a);
  list.Add(b);
  list.Add(c);
  // Remove only unlinks and leaves the spline to the caller, which is why the test deletes b
  // itself. The links of b must be null by then, while a and c are joined to each other.
  list.Remove(b);
  EXPECT_EQ(list.SplineCount, 2);
  EXPECT_EQ(b->NextSpline, nullptr);
  EXPECT_EQ(b->PrevSpline, nullptr);
  delete b;  // must not write into a or c
  EXPECT_EQ(a->NextSpline, c);
  EXPECT_EQ(c->PrevSpline, a);

  TSysSpline foreign;
  // A spline that was never in the list must not change the count or the links.
  list.Remove(&foreign);
  EXPECT_EQ(list.SplineCount, 2);

  EXPECT_EQ(list.FindByName("cut"), a);
  // The search goes on from a and passes over other names, so it would find c even with splines in
  // between.
  EXPECT_EQ(a->FindNextByName(), c);
  // All splines of that name go, not just the first, and again without being freed: a and c are
  // deleted below.
  list.RemoveByName("cut");
  EXPECT_EQ(list.SplineCount, 0);
  EXPECT_EQ(list.FirstSpline, nullptr);
  delete a;
  delete c;
}

TEST(SplineList, OrderAndCopies) {
  TSysSplineList list;
  list.Add(NewSpline({{0, 0, 0}, {1, 0, 0}}, /*closed=*/false, "a"));
  list.Add(NewSpline({{2, 0, 0}, {3, 0, 0}}, /*closed=*/false, "b"));
  // This turns the order of the splines but not their points; ReverseAll further down turns the
  // points within each spline and leaves the list order alone. So b comes first and its points 2,
  // 3 then read 3, 2.
  list.ReverseOrder();
  EXPECT_EQ(list.FirstSpline->Name, "b");
  EXPECT_EQ(list.FirstSpline->NextSpline->Name, "a");
  EXPECT_EQ(list.LastSpline->NextSpline, nullptr);
  list.ReverseAll();
  EXPECT_EQ(Xs(*list.FirstSpline), (std::vector<float>{3, 2}));
  TSysSplineList copy;
  copy.Assign(list, /*CopyModels=*/false);
  EXPECT_EQ(copy.SplineCount, 2);
  // The copy owns splines of its own, since sharing them would free them twice.
  EXPECT_NE(copy.FirstSpline, list.FirstSpline);
  EXPECT_EQ(Xs(*copy.FirstSpline), (std::vector<float>{3, 2}));
}

TEST(SplineList, SplitAt) {
  struct TCase {
    const char* what;
    bool closed;
    int at;
    std::vector<std::vector<float>> result;
  };
  // The split point ends one part and begins the next, so four points become five in total. At an
  // end of an open spline one part is that single point. A closed spline is not divided but opened
  // there: split at 3, it runs 3, 4, 1, 2, 3.
  const std::vector<TCase> cases = {
      {"open, inner point", false, 1, {{1, 2}, {2, 3, 4}}}, {"open, last point", false, 3, {{1, 2, 3, 4}, {4}}},
      {"open, first point", false, 0, {{1}, {1, 2, 3, 4}}}, {"closed at P3", true, 2, {{3, 4, 1, 2, 3}}},
      {"closed at P1", true, 0, {{1, 2, 3, 4, 1}}},
  };
  for (const TCase& c : cases) {
    TSysSplineList list;
    TSysSpline* s = NewSpline({{1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, c.closed, "edge");
    list.Add(s);
    list.SplitAt(s, PointAt(*s, c.at));
    // This has to be an assertion that stops the test, because the loop below indexes the expected
    // table by spline.
    ASSERT_EQ(list.SplineCount, static_cast<int32_t>(c.result.size())) << c.what;
    int i = 0;
    for (TSysSpline* x : list) {
      EXPECT_EQ(Xs(*x), c.result[i]) << c.what << " spline " << i;
      EXPECT_EQ(x->PointCount, static_cast<int32_t>(c.result[i].size())) << c.what;
      EXPECT_FALSE(x->GetClosed()) << c.what;
      EXPECT_EQ(x->Name, "edge") << c.what;
      ++i;
    }
  }
  TSysSplineList list;
  TSysSpline* s = NewSpline({{1, 0, 0}, {2, 0, 0}});
  list.Add(s);
  // A vertex that is not a point of the spline gives no place to split, so list and spline stay as
  // they are.
  TSysVertex foreign(0, 0, 0);
  list.SplitAt(s, &foreign);
  EXPECT_EQ(list.SplineCount, 1);
  EXPECT_EQ(s->PointCount, 2);
}

TEST(SplineList, BoundsAndCentres) {
  struct TCase {
    const char* what;
    std::vector<std::pair<std::vector<TVector3f>, bool>> splines;
    float bounds[6];
    TVector3f centre;
  };
  // Bounds run min, max for X, then Y, then Z. The centre weights each segment's midpoint by its
  // length: for the open L, X is (1.5 * 3 + 3 * 1) / 4 = 1.875. A closed spline's last side counts
  // too; without it the square's X would be 4/3. When the total length is zero, the points are
  // averaged instead, which avoids a division by zero.
  const std::vector<TCase> cases = {
      {"empty", {}, {100000, -100000, 100000, -100000, 100000, -100000}, {0, 0, 0}},
      {"beyond the start values",
       {{{{150000, 0, 0}, {200000, 1, 2}}, false}},
       {100000, 200000, 0, 1, 0, 2},
       {175000, 0.5f, 1}},
      {"open L: segment midpoints by length",
       {{{{0, 0, 0}, {3, 0, 0}, {3, 1, 0}}, false}},
       {0, 3, 0, 1, 0, 0},
       {(1.5f * 3 + 3 * 1) / 4, (0 * 3 + 0.5f * 1) / 4, 0}},
      {"closed square", {{{{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, true}}, {0, 2, 0, 2, 0, 0}, {1, 1, 0}},
      {"points without length", {{{{1, 2, 3}}, false}, {{{3, 2, 1}}, false}}, {1, 3, 2, 2, 1, 3}, {2, 2, 2}},
  };
  for (const TCase& c : cases) {
    TSysSplineList list;
    for (const auto& [points, closed] : c.splines) list.Add(NewSpline(points, closed));
    float b[6];
    list.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(b[i], c.bounds[i]) << c.what << " bound " << i;
    TVector3f q;
    list.GetCenter(q);
    EXPECT_NEAR(q.X, c.centre.X, 1e-5) << c.what;
    EXPECT_NEAR(q.Y, c.centre.Y, 1e-5) << c.what;
    EXPECT_NEAR(q.Z, c.centre.Z, 1e-5) << c.what;
  }
  TSysSplineList list;
  // The square spans 2 to 4 in X and 0 to 2 in Y, so its centre (3, 1) is off the origin in both.
  list.Add(NewSpline({{2, 0, 0}, {2, 2, 0}, {4, 2, 0}, {4, 0, 0}}, /*closed=*/true));
  list.MoveCenterToOrigin();
  TVector3f q;
  list.GetCenter(q);
  EXPECT_NEAR(q.X, 0, 1e-6);
  EXPECT_NEAR(q.Y, 0, 1e-6);
}

// A model carries what hangs on it through every whole-model operation.
void Dress(TSysModel& m) {
  // Each part gets a place of its own so that the bounds tell the sources apart: the facet spans 0
  // to 1, the spline reaches 6 in X and 5 in Z, and the object's inner vertex alone reaches -7.
  // The model's lists take over the heap objects.
  TSysVertex* a = m.AddVertex({0, 0, 0});
  TSysVertex* b = m.AddVertex({1, 0, 0});
  TSysVertex* c = m.AddVertex({0, 1, 0});
  m.AddFacet(a, b, c);
  m.Splines->Add(NewSpline({{5, 5, 5}, {6, 5, 5}}, /*closed=*/false, "s"));
  auto* sketch = new TSysSketch();
  sketch->PlaneOrigin = {1, 1, 1};
  m.Sketches->Add(sketch);
  auto* inner = new TSysObjectSysModel();
  inner->SysModel->AddVertex({-7, 0, 0});
  m.SysObjects->Add(inner);
}

TEST(ModelCarriage, AssignAppendTransformAndBounds) {
  TSysModel m;
  Dress(m);
  float b[6];
  m.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[0], -7) << "the object's model";
  EXPECT_FLOAT_EQ(b[1], 6) << "the spline";
  EXPECT_FLOAT_EQ(b[5], 5);

  TSysModel copy;
  // Assign has to make new splines and objects, since both models free their own; the pointer
  // checks below would catch sharing.
  copy.Assign(m);
  EXPECT_EQ(copy.Splines->SplineCount, 1);
  EXPECT_NE(copy.Splines->FirstSpline, m.Splines->FirstSpline);
  EXPECT_EQ(copy.Sketches->SketchCount, 1);
  EXPECT_FLOAT_EQ(copy.Sketches->FirstSketch->PlaneOrigin.X, 1);
  ASSERT_EQ(copy.SysObjects->ObjectCount, 1);
  EXPECT_NE(copy.SysObjects->FirstObject, m.SysObjects->FirstObject);

  // Appending adds to what the copy already carries, so each count goes from 1 to 2.
  copy.AppendModel(m, /*SelectedOnly=*/false);
  EXPECT_EQ(copy.Splines->SplineCount, 2);
  EXPECT_EQ(copy.Sketches->SketchCount, 2);
  EXPECT_EQ(copy.SysObjects->ObjectCount, 2);

  TMatrix4x4f t = IdentityMatrix4x4f;
  // A shift by 10 in X has to reach every attached part: the spline's 5 becomes 15, the sketch's 1
  // becomes 11, and the bounds -7 and 6 become 3 and 16.
  t[0][3] = 10;
  m.TransformBy(t, /*TransformCornerNormals=*/true);
  EXPECT_FLOAT_EQ(m.Splines->FirstSpline->FirstPoint->X, 15);
  EXPECT_FLOAT_EQ(m.Sketches->FirstSketch->PlaneOrigin.X, 11);
  m.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[0], 3);
  EXPECT_FLOAT_EQ(b[1], 16);

  m.Clear();
  EXPECT_EQ(m.Splines->SplineCount, 0);
  EXPECT_EQ(m.Sketches->SketchCount, 0);
  EXPECT_EQ(m.SysObjects->ObjectCount, 0);
  // An empty model reports zeros, unlike an empty spline list, which hands out its start values of
  // 100000 and -100000.
  m.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  for (float x : b) EXPECT_EQ(x, 0);
}

TEST(ModelCarriage, SplinesOnlyModelCentresItsSplines) {
  TSysModel m;
  m.Splines->Add(NewSpline({{10, 0, 0}, {12, 0, 0}}));
  // With no vertices in the model the centre comes from the splines: 10 and 12 have their middle
  // at 11 and end up at -1 and 1.
  m.MoveCenterToOrigin();
  EXPECT_FLOAT_EQ(m.Splines->FirstSpline->FirstPoint->X, -1);
  EXPECT_FLOAT_EQ(m.Splines->FirstSpline->LastPoint->X, 1);
}

}  // namespace
