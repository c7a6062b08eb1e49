// Mouse editing of splines on a flat model, through a fake orthographic view
// looking down the z axis: 10 pixels a unit, the origin at pixel (200, 200),
// window Y downwards.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/curves/VeDataPermUnit.h"

namespace {

const TSplineProjectMethod kProject = [](const TVector3f& P) { return TVector3f{200 + 10 * P.X, 200 - 10 * P.Y, P.Z}; };
const TSplineUnprojectMethod kUnproject = [](int32_t X, int32_t Y, TVector3f& O, TVector3f& D) {
  O = {(X - 200) / 10.0f, (200 - Y) / 10.0f, 50};
  D = {0, 0, -1};
};
const TShiftState kLeft = TShiftState{ssLeft};

// A flat square of 80 x 80 at z = 0 in cells of 4.
void MakePlane(TSysModel& m) {
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= 20; ++j)
    for (int i = 0; i <= 20; ++i) v.push_back(m.AddVertex({-40.0f + 4 * i, -40.0f + 4 * j, 0}));
  for (int j = 0; j < 20; ++j)
    for (int i = 0; i < 20; ++i) {
      TSysVertex* a = v[size_t(j * 21 + i)];
      TSysVertex* b = v[size_t(j * 21 + i + 1)];
      TSysVertex* c = v[size_t((j + 1) * 21 + i + 1)];
      TSysVertex* d = v[size_t((j + 1) * 21 + i)];
      m.AddFacet(a, b, c);
      m.AddFacet(a, c, d);
    }
}

// Down onto (x, y).
struct TRay {
  TVector3f O, D;
};
TRay Down(float x, float y) { return {{x, y, 50}, {0, 0, -1}}; }

bool Click(TSysSpline& s, TSysModel& m, float x, float y, float sampling = 0) {
  const TRay r = Down(x, y);
  return s.MouseDown(mbLeft, kLeft, r.O, r.D, &m, nullptr, kProject, sampling);
}
bool MoveTo(TSysSpline& s, TSysModel& m, float x, float y) {
  return s.MouseMove(kLeft, int32_t(std::lround(200 + 10 * x)), int32_t(std::lround(200 - 10 * y)), &m, nullptr,
                     kUnproject, /*InvalidateModel=*/true, /*AUpdateLength=*/false);
}

std::vector<TVector3f> Points(const TSysSpline& s) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : s.Points()) p.push_back(v->Position());
  return p;
}

void ExpectNear(const TVector3f& a, const TVector3f& b, float tol = 1e-4f) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

std::unique_ptr<TSysSpline> MakeSpline(const std::vector<TVector3f>& points, bool closed) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetClosed(closed);
  s->PointSize = 1;
  s->AllSet = true;
  return s;
}

}  // namespace

TEST(SplineMouse, OnlyTheLeftButtonOnTheModelCounts) {
  TSysModel m;
  MakePlane(m);
  TSysSpline s;
  s.AllSet = false;
  const TRay r = Down(1, 1);
  EXPECT_FALSE(s.MouseDown(mbRight, TShiftState{ssRight}, r.O, r.D, &m, nullptr, kProject, 0));
  EXPECT_FALSE(Click(s, m, 50, 0));  // beside the model
  EXPECT_EQ(s.PointCount, 0);
}

// Entering: each click appends a point that remembers its ray; a click on
// the first point closes the spline when it is to be closed, and moving
// over the first point highlights it.
TEST(SplineMouse, EnteringAndClosing) {
  for (bool closing : {true, false}) {
    SCOPED_TRACE(closing);
    TSysModel m;
    MakePlane(m);
    TSysSpline s;
    s.AllSet = false;
    s.PointSize = 0.5f;
    s.HandleAsClosedSpline = closing;
    for (const auto& [x, y] : {std::pair{0.0f, 0.0f}, {5.0f, 0.0f}, {5.0f, 5.0f}}) EXPECT_TRUE(Click(s, m, x, y));
    ASSERT_EQ(s.PointCount, 3);
    ExpectNear(s.LastPoint->Position(), {5, 5, 0});
    const auto* data = dynamic_cast<const TSplineVertexData*>(s.LastPoint->Data.Get());
    ASSERT_NE(data, nullptr);
    ExpectNear(data->RayOrigin, {5, 5, 50});

    EXPECT_EQ(MoveTo(s, m, 0.2f, 0.1f), closing);
    EXPECT_EQ(s.HighlightFirstControlPoint, closing);
    EXPECT_EQ(MoveTo(s, m, 3, 3), closing);
    EXPECT_FALSE(s.HighlightFirstControlPoint);

    EXPECT_TRUE(Click(s, m, 0.3f, 0.1f));
    EXPECT_EQ(s.PointCount, closing ? 3 : 4);
    EXPECT_EQ(s.GetClosed(), closing);
    EXPECT_EQ(s.AllSet, closing);
  }
}

// A drag moves the selected point to the hit under the mouse and the others
// by their weight: 1 / (d^2 x 0.1 + 1) with DragParameter 1, so Delta / 11
// at 10 units along the chain; on a closed chain the shorter way counts.
TEST(SplineMouse, DraggingWithNeighbours) {
  struct Case {
    const char* name;
    bool closed;
    float drag;
    bool startFixed;
    int selected;
    std::vector<float> weights;  // of each point, in chain order
  } cases[] = {
      {"alone", false, 0, false, 1, {0, 1, 0, 0}},
      {"neighbours", false, 1, false, 1, {1 / 11.0f, 1, 1 / 11.0f, 1 / 41.0f}},
      {"start fixed", false, 1, true, 1, {0, 1, 1 / 11.0f, 1 / 41.0f}},
      // The last point is 10 from the first over the closing side.
      {"closed", true, 1, false, 0, {1, 1 / 11.0f, 1 / 41.0f, 1 / 11.0f}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TSysModel m;
    MakePlane(m);
    const std::vector<TVector3f> start = k.closed
                                             ? std::vector<TVector3f>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}
                                             : std::vector<TVector3f>{{0, 0, 0}, {10, 0, 0}, {20, 0, 0}, {30, 0, 0}};
    auto s = MakeSpline(start, k.closed);
    s->SetDragParameter(k.drag);
    s->DragScaleFactor = 0.1f;
    s->DragStartPointFixed = k.startFixed;
    const TVector3f at = start[size_t(k.selected)];
    ASSERT_TRUE(Click(*s, m, at.X, at.Y));
    TSysVertex* selected = s->FirstPoint;
    for (int i = 0; i < k.selected; ++i) selected = selected->Next;
    ASSERT_EQ(s->SelectedPoint, selected);
    const TVector3f delta{0, 3, 0};
    EXPECT_TRUE(MoveTo(*s, m, at.X, at.Y + 3));
    // A second move during the same drag starts again from the copies.
    EXPECT_TRUE(MoveTo(*s, m, at.X, at.Y + 3));
    const std::vector<TVector3f> now = Points(*s);
    for (size_t i = 0; i < now.size(); ++i)
      ExpectNear(now[i], VectorAdd3f(start[i], VectorScale3f(delta, k.weights[i])));
    EXPECT_TRUE(s->MouseUp(mbLeft, kLeft, 0, 0, &m));
    EXPECT_EQ(s->SelectedPoint, nullptr);
  }
}

// The drag's sampling lasts until MouseUp.
TEST(SplineMouse, MouseUpRestoresTheSampling) {
  TSysModel m;
  MakePlane(m);
  auto s = MakeSpline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, /*closed=*/false);
  s->SetSplineParameter(1.5f);
  ASSERT_TRUE(Click(*s, m, 10, 0, 0.2f));
  EXPECT_FLOAT_EQ(s->GetSplineParameter(), 0.2f);
  // The document window's form of the move drags the same way.
  const TDocumentUnprojectMethod unproject = [](TSysModel*, int32_t X, int32_t Y, TVector3f& O, TVector3f& D) {
    kUnproject(X, Y, O, D);
  };
  EXPECT_TRUE(s->MouseMoveInDocument(kLeft, 200 + 110, 200 - 10, &m, nullptr, unproject, true, true));
  ExpectNear(s->SelectedPoint->Position(), {11, 1, 0});
  EXPECT_TRUE(s->MouseUp(mbLeft, kLeft, 0, 0, &m));
  EXPECT_FLOAT_EQ(s->GetSplineParameter(), 1.5f);
  EXPECT_EQ(s->SavedSplineParameter, 0);
  EXPECT_FALSE(s->MouseUp(mbLeft, kLeft, 0, 0, &m));
  EXPECT_GT(s->CurveLength, 0);
}

TEST(SplineMouse, ListPicksEverySplineNearTheRay) {
  TSysModel m;
  MakePlane(m);
  TSysSplineList list;
  list.Add(MakeSpline({{-5, -5, 0}, {5, 5, 0}}, /*closed=*/false).release());
  list.Add(MakeSpline({{5.6f, 5, 0}, {9, -9, 0}}, /*closed=*/false).release());
  list.Add(MakeSpline({{-9, 9, 0}, {-9, 0, 0}}, /*closed=*/false).release());
  const TRay r = Down(5.3f, 5);
  EXPECT_FALSE(list.MouseDown(mbRight, TShiftState{ssRight}, 0, 0, r.O, r.D, &m, nullptr, kProject));
  ASSERT_TRUE(list.MouseDown(mbLeft, kLeft, 0, 0, r.O, r.D, &m, nullptr, kProject));
  TSysSpline* a = list.FirstSpline;
  TSysSpline* b = a->NextSpline;
  EXPECT_EQ(a->SelectedPoint, a->LastPoint);
  EXPECT_EQ(b->SelectedPoint, b->FirstPoint);
  EXPECT_EQ(b->NextSpline->SelectedPoint, nullptr);
  EXPECT_EQ(list.GetSelectedSpline(), a);
  EXPECT_EQ(list.GetSelectedPoint(), a->LastPoint);
  EXPECT_TRUE(list.MouseMove(kLeft, 200 + 53, 200 - 70, &m, nullptr, kUnproject, true, false));
  // Each point stays where its sphere was grabbed: 0.3 left and right of
  // the mouse.
  ExpectNear(a->LastPoint->Position(), {5, 7, 0});
  ExpectNear(b->FirstPoint->Position(), {5.6f, 7, 0});
  EXPECT_TRUE(list.MouseUp(mbLeft, kLeft, 0, 0));
  EXPECT_EQ(list.GetSelectedSpline(), nullptr);
  EXPECT_FALSE(list.MouseUp(mbLeft, kLeft, 0, 0));
}

// A point goes onto the curve where the ray hits, after the control point
// before that place; on a closed curve as well, whose surface path repeats
// its first point (the repeat must be freed, which the leak check sees).
TEST(SplineMouse, InsertPointAtRay) {
  for (bool closed : {false, true}) {
    SCOPED_TRACE(closed);
    TSysModel m;
    MakePlane(m);
    auto s = MakeSpline({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, closed);
    s->PointSize = 0.5f;
    const TRay r = Down(11.2f, 5);  // on the curve, which bulges beyond the side
    s->InsertPointAtRay(r.O, r.D, &m);
    ASSERT_EQ(s->PointCount, 5);
    TSysVertex* inserted = s->FirstPoint->Next->Next;
    EXPECT_LT(VectorDistance3f(inserted->Position(), {11.2f, 5, 0}), 0.5f);
    EXPECT_EQ(inserted->Z, 0);
    ExpectNear(inserted->Next->Position(), {10, 10, 0});
    // A miss inserts nothing.
    const TRay miss = Down(50, 50);
    s->InsertPointAtRay(miss.O, miss.D, &m);
    EXPECT_EQ(s->PointCount, 5);
  }
}
