// Splines: setter clamps, the control-point chain, the curve model with its
// tube (checked closed and consistently oriented by admesh) and the XML form
// of a spline list, round-tripped, checked by xmllint and fed hostile input.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/qeCreateSplineCylinderComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "platform/Exceptions.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// The caller owns the result. Types that the tests below name are 0 for Catmull-Rom, 1 for
// B-spline and 3 for polyline.
std::unique_ptr<TSysSpline> SysCoreUnitSplinesMakeSpline(const std::vector<TVector3f>& points, int32_t type = 0,
                                                         bool closed = false) {
  auto s = std::make_unique<TSysSpline>();
  for (const TVector3f& p : points) s->AddPoint(p);
  s->SetSplineType(type);
  s->SetClosed(closed);
  return s;
}

// Copies the positions in chain order, so the result can still be compared after the spline's
// points are changed or freed.
std::vector<TVector3f> SysCoreUnitSplinesPoints(const TSysSpline& s) {
  std::vector<TVector3f> out;
  for (const TSysVertex* v : s.Points()) out.push_back(v->Position());
  return out;
}

// Unit square with sides of 1: its perimeter is 4 when closed and 3 when open, and its centre is
// (0.5, 0.5).
const std::vector<TVector3f> kSquare = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};

// admesh's view of a mesh: every edge shared by two facets that run it in
// opposite directions.
void ExpectClosedAndOriented(TSysModel& m, const std::string& what) {
  // A fatal assertion or a skip in this helper returns from the helper alone; the calling test
  // goes on with its next statement.
  ASSERT_GT(m.Facets.Count, 0) << what;
  if (!testsupport::HaveTool("admesh")) GTEST_SKIP() << "admesh not installed";
  TTempDir dir;
  const std::string file = dir.File("tube.stl");
  // STL stores each facet with its own corner coordinates and no shared vertices, so admesh has to
  // find the neighbours itself by matching edges. A gap or a reversed facet therefore shows up in
  // its figures.
  m.SaveToSTLFile(file, nullptr);
  const std::string r = testsupport::RunCommand("admesh '" + file + "'");
  // The facet count is asserted before the other figures are read; a value of -1 stops here and
  // prints the whole report.
  ASSERT_NE(testsupport::AdmeshFigure(r, "Number of facets", false), -1) << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of facets", false), m.Facets.Count) << what;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Edges fixed", true), 0) << what << "\n" << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << what << "\n" << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets reversed", true), 0) << what << "\n" << r;
  // A mesh with all its facets turned inwards still runs its shared edges in opposite directions,
  // so the edge figures alone cannot tell inside from outside.
  EXPECT_GT(testsupport::AdmeshNumber(r, "Volume"), 0.0) << what << " faces outwards\n" << r;
}

TEST(Spline, DefaultsComeFromTheDisplaySettings) {
  TSysSpline s;
  EXPECT_FLOAT_EQ(s.GetRadius(), 0.1f);
  EXPECT_FLOAT_EQ(s.GetSplineParameter(), 1.0f);
  EXPECT_FLOAT_EQ(s.GetPrecision(), 0.01f);
  EXPECT_EQ(s.Color, 0x008000);
  EXPECT_FALSE(s.DrawPixels);
  EXPECT_FALSE(s.GetRoundEnds());
  EXPECT_FALSE(s.DragStartPointFixed);
  EXPECT_TRUE(s.UseVertexColor);
  EXPECT_TRUE(s.AllSet);
  EXPECT_EQ(s.PointColor, 0xFF0000);
  EXPECT_EQ(s.PointColorHigh, 0x00FFFF);

  TGlobalBaseProperty& g = GlobalBaseProperty();
  // The settings are global. They are copied here and put back right after the second spline is
  // constructed, before any expectation, so other tests see the old values.
  const TGlobalBaseProperty saved = g;
  g.SplineRadius = 0.4f;
  g.SplineColour = 0x123456;
  TSysSpline other;
  g = saved;
  // These values are read after the settings were restored, so the spline took them over when it
  // was constructed. The parameter follows the radius times 10 and the precision the radius
  // divided by 10: 0.4 gives 4 and 0.04.
  EXPECT_FLOAT_EQ(other.GetRadius(), 0.4f);
  EXPECT_FLOAT_EQ(other.GetSplineParameter(), 4.0f);
  EXPECT_FLOAT_EQ(other.GetPrecision(), 0.04f);
  EXPECT_EQ(other.Color, 0x123456);
}

TEST(Spline, SettersClamp) {
  // The getter returns float for integer properties too, so one table can hold all the cases.
  struct TCase {
    const char* what;
    std::function<void(TSysSpline&)> set;
    std::function<float(const TSysSpline&)> get;
    float expected;
  };
  // A type outside the range goes to 0 and not to the nearest end: 7 gives 0, while 4 is still
  // accepted. A radius or parameter that is not positive becomes 1, and a precision of 0 becomes
  // 0.05. The drag parameter is cut to the range 0 to 1. NaN needs its own case because it
  // compares false with everything, so a plain test for "less than or equal to zero" would let it
  // through.
  const std::vector<TCase> cases = {
      {"type 7", [](TSysSpline& s) { s.SetSplineType(7); },
       [](const TSysSpline& s) { return float(s.GetSplineType()); }, 0},
      {"type -1", [](TSysSpline& s) { s.SetSplineType(-1); },
       [](const TSysSpline& s) { return float(s.GetSplineType()); }, 0},
      {"type 4", [](TSysSpline& s) { s.SetSplineType(4); },
       [](const TSysSpline& s) { return float(s.GetSplineType()); }, 4},
      {"radius 0", [](TSysSpline& s) { s.SetRadius(0); }, [](const TSysSpline& s) { return s.GetRadius(); }, 1},
      {"radius NaN", [](TSysSpline& s) { s.SetRadius(std::nanf("")); },
       [](const TSysSpline& s) { return s.GetRadius(); }, 1},
      {"parameter -3", [](TSysSpline& s) { s.SetSplineParameter(-3); },
       [](const TSysSpline& s) { return s.GetSplineParameter(); }, 1},
      {"precision 0", [](TSysSpline& s) { s.SetPrecision(0); }, [](const TSysSpline& s) { return s.GetPrecision(); },
       0.05f},
      {"drag 1.5", [](TSysSpline& s) { s.SetDragParameter(1.5f); },
       [](const TSysSpline& s) { return s.GetDragParameter(); }, 1},
      {"drag -0.2", [](TSysSpline& s) { s.SetDragParameter(-0.2f); },
       [](const TSysSpline& s) { return s.GetDragParameter(); }, 0},
      {"drag 0.3", [](TSysSpline& s) { s.SetDragParameter(0.3f); },
       [](const TSysSpline& s) { return s.GetDragParameter(); }, 0.3f},
  };
  for (const TCase& c : cases) {
    // A new spline for each case keeps one setter's effect out of the next case.
    TSysSpline s;
    c.set(s);
    EXPECT_FLOAT_EQ(c.get(s), c.expected) << c.what;
  }
}

TEST(Spline, OnlyAChangeDropsTheCurveModel) {
  auto s = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
  s->BuildModel();
  ASSERT_NE(s->GetModel(), nullptr);
  // Setting a value the spline already has must not cost a rebuild, so the model built above has
  // to survive these calls.
  s->SetSplineType(s->GetSplineType());
  s->SetRadius(s->GetRadius());
  s->SetClosed(/*Value=*/false);
  s->SetDragParameter(0.5f);
  EXPECT_TRUE(s->ModelValid);
  EXPECT_NE(s->GetModel(), nullptr);
  // A real change drops the model, the valid flag and the curve length together. Code that uses
  // the model has to fetch it again after such a call, since GetModel() answers null until the
  // next build.
  s->SetRadius(0.3f);
  EXPECT_FALSE(s->ModelValid);
  EXPECT_EQ(s->GetModel(), nullptr);
  EXPECT_EQ(s->CurveLength, 0);
}

TEST(Spline, ChainOperations) {
  auto s = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  // These pointers stay valid through the insertions below: first is still the vertex at x = 0
  // when it is no longer the head of the chain.
  TSysVertex* first = s->FirstPoint;
  TSysVertex* last = s->LastPoint;
  EXPECT_EQ(s->PrevPoint(first), nullptr);
  EXPECT_EQ(s->NextPoint(last), nullptr);
  // Closing the spline makes PrevPoint and NextPoint wrap round at the ends, where they answered
  // null before.
  s->SetClosed(/*Value=*/true);
  EXPECT_EQ(s->PrevPoint(first), last);
  EXPECT_EQ(s->NextPoint(last), first);

  // Starting from 0, 1, 2, the three calls add -1 at the head, 0.5 behind the old first point and
  // 3 at the tail, which covers both ends and the middle of the chain.
  s->InsertPointFirst({-1, 0, 0});
  s->InsertPointAfter(first, {0.5f, 0, 0});
  s->InsertPointAfter(s->LastPoint, {3, 0, 0});
  EXPECT_EQ(s->PointCount, 6);
  std::vector<float> xs;
  for (const TVector3f& p : SysCoreUnitSplinesPoints(*s)) xs.push_back(p.X);
  EXPECT_EQ(xs, (std::vector<float>{-1, 0, 0.5f, 1, 2, 3}));
  // An inserted point takes the spline's default point colour.
  EXPECT_EQ(s->FirstPoint->VertexColor, 0xFF0000u);

  s->Reverse();
  EXPECT_FLOAT_EQ(s->FirstPoint->X, 3);
  EXPECT_FLOAT_EQ(s->LastPoint->X, -1);
  // The spline is still closed here, yet the head's Prev is null. The wrap-round belongs to
  // PrevPoint and NextPoint; the chain itself stays open, so a walk along Next comes to an end.
  EXPECT_EQ(s->FirstPoint->Prev, nullptr);

  TSysVertex foreign(5, 5, 5);
  // A vertex that is not in the chain is ignored, and the count must not drop for it.
  s->RemoveVertex(&foreign);
  EXPECT_EQ(s->PointCount, 6);
  TSysVertex* mid = s->FirstPoint->Next;
  // RemoveVertex unlinks the point without freeing it, so the test deletes it below. DeleteVertex,
  // used in the next test, does both.
  s->RemoveVertex(mid);
  EXPECT_EQ(s->PointCount, 5);
  delete mid;
  // Selecting a vertex of no concern to this spline leaves no selection rather than a pointer to a
  // stranger.
  s->SetSelectedPoint(&foreign);
  EXPECT_EQ(s->SelectedPoint, nullptr);

  TVector3f c;
  SysCoreUnitSplinesMakeSpline(kSquare)->GetCenter(c);
  EXPECT_FLOAT_EQ(c.X, 0.5f);
  EXPECT_FLOAT_EQ(c.Y, 0.5f);
}

// The walk over the points lets its body free the point it is given and
// does not visit points the body adds; an empty spline gives no point.
TEST(Spline, PointWalkToleratesFreeingAndSkipsAddedPoints) {
  auto s = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}});
  std::vector<float> seen;
  for (TSysVertex* v : s->Points()) {
    // X is copied first because DeleteVertex below may free v, and the value is needed again for
    // the new point.
    const float x = v->X;
    seen.push_back(x);
    // The points at 1 and 3 are freed while the loop stands on them, so the walk must already know
    // its next point.
    if (int(x) % 2 == 1) s->DeleteVertex(v);
    // Each of the five steps appends a point. If the walk visited these too, it would keep adding
    // points and never end.
    s->AddPoint({10 + x, 0, 0});
  }
  EXPECT_EQ(seen, (std::vector<float>{0, 1, 2, 3, 4}));
  std::vector<float> xs;
  for (const TVector3f& p : SysCoreUnitSplinesPoints(*s)) xs.push_back(p.X);
  // Of the five original points 0, 2 and 4 are left, followed by the five added ones: eight in
  // all.
  EXPECT_EQ(xs, (std::vector<float>{0, 2, 4, 10, 11, 12, 13, 14}));
  EXPECT_EQ(s->PointCount, 8);

  TSysSpline empty;
  // Any pass through this body is a failure, since there is no point to hand out.
  for (TSysVertex* v : empty.Points()) ADD_FAILURE() << v->X;
}

TEST(Spline, AssignCopiesPropertiesPointsAndModel) {
  auto s = SysCoreUnitSplinesMakeSpline(kSquare, 3, /*closed=*/true);
  s->Name = "rim";
  s->SplineTag = 7;
  s->FirstPoint->VertexColor = 0x1234;
  s->FirstPoint->Flags = 5;
  s->FirstPoint->SetSplineVertexData({1, 2, 3}, {0, 0, 1});
  // Set to the opposite of what the copy is expected to show, so a copied value would be noticed.
  s->ImplicitSurface = true;
  s->BuildModel();
  // The caller owns the copy. With CopyModel the built tube comes along, so the copy is valid
  // without a BuildModel call of its own.
  std::unique_ptr<TSysSpline> c(TSysSpline::CreateCopy(*s, /*CopyModel=*/true));
  EXPECT_EQ(c->Name, "rim");
  EXPECT_EQ(c->SplineTag, 7);
  EXPECT_TRUE(c->GetClosed());
  EXPECT_FALSE(c->ImplicitSurface) << "not among the copied properties";
  EXPECT_EQ(c->PointCount, 4);
  EXPECT_EQ(c->FirstPoint->VertexColor, 0x1234u);
  EXPECT_EQ(c->FirstPoint->Flags, 5u);
  EXPECT_NE(c->FirstPoint->Data, nullptr);
  ASSERT_NE(c->GetModel(), nullptr);
  EXPECT_EQ(c->GetModel()->Facets.Count, s->GetModel()->Facets.Count);
  EXPECT_TRUE(c->ModelValid);
}

TEST(SplineTube, RingCounts) {
  // With the same second argument, a first argument four times as large gives 32 vertices instead
  // of 18, so the count grows more slowly than that argument.
  EXPECT_EQ(TqeCreateSplineCylinderComponentA::RingVertexCount(2, 0.01), 32);
  EXPECT_EQ(TqeCreateSplineCylinderComponentA::RingVertexCount(0.5, 0.01), 18);
}

TEST(SplineTube, RefusedInputGivesAnEmptyModel) {
  TSysModel out;
  // The same two vertices on the stack are added to several components in turn, so ControlPoints
  // must not free what it points to.
  TSysVertex a(0, 0, 0), b(1, 0, 0);
  for (TqeSplineType type : {stBezier, stHermite, stPolyLine}) {
    TqeCreateSplineCylinderComponentA tube;
    tube.OModel = &out;
    tube.SplineType = type;
    tube.ControlPoints.Add(&a);
    tube.ControlPoints.Add(&b);
    // Execute answers 0 for refused input and also for the successful run below, so the facet
    // count is what tells the two apart.
    EXPECT_EQ(tube.Execute(), 0);
    EXPECT_EQ(out.Facets.Count, 0);
  }
  TqeCreateSplineCylinderComponentA kochanek;
  kochanek.OModel = &out;
  kochanek.SplineType = stKochanek;
  kochanek.CloseSplineEnd = false;
  kochanek.ControlPoints.Add(&a);
  kochanek.ControlPoints.Add(&b);
  EXPECT_EQ(kochanek.Execute(), 0);
  // An open Kochanek spline with two points is built as Catmull-Rom instead, and the component's
  // own SplineType is changed to say so. A caller that reuses the component finds the new type in
  // it.
  EXPECT_EQ(kochanek.SplineType, stCatmullRom);
  EXPECT_GT(out.Facets.Count, 0);
  TqeCreateSplineCylinderComponentA noOutput;
  // Without an output model the call must return quietly instead of writing through the unset
  // pointer.
  EXPECT_EQ(noOutput.Execute(), 0);
}

TEST(SplineTube, ClosedAndRoundEndedTubesAreClosedAndOriented) {
  // A closed spline has no ends, so its tube must come out closed without round ends being asked
  // for.
  auto closed = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {4, 0, 0}, {4, 4, 1}, {0, 4, 0}}, 0, /*closed=*/true);
  closed->SetRadius(0.5f);
  closed->SetSplineParameter(0.5f);
  closed->BuildModel();
  ExpectClosedAndOriented(*closed->GetModel(), "closed Catmull-Rom");

  auto open = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {3, 1, 0}, {6, 0, 2}}, 1);
  open->SetRadius(0.5f);
  // Rings alone leave the ends of an open tube open; the round ends are what makes this mesh
  // closed.
  open->SetRoundEnds(/*Value=*/true);
  open->BuildModel();
  ExpectClosedAndOriented(*open->GetModel(), "open B-spline with round ends");

  // The polyline turns by 90 degrees at its corners, including the one where the last side meets
  // the first.
  auto polyline = SysCoreUnitSplinesMakeSpline(kSquare, 3, /*closed=*/true);
  polyline->BuildModel();
  ExpectClosedAndOriented(*polyline->GetModel(), "closed polyline");
}

TEST(SplineTube, LengthsAndEmptyModels) {
  auto one = SysCoreUnitSplinesMakeSpline({{1, 1, 1}});
  // GetLength builds the model on demand: no BuildModel call comes before it, yet a model exists
  // afterwards. For a single point that model has no facets and the length is 0.
  EXPECT_EQ(one->GetLength(), 0);
  ASSERT_NE(one->GetModel(), nullptr);
  EXPECT_EQ(one->GetModel()->Facets.Count, 0);

  // A closed polyline's curve runs round all four sides, as its tube does.
  auto square = SysCoreUnitSplinesMakeSpline(kSquare, 3, /*closed=*/true);
  EXPECT_FLOAT_EQ(square->GetLength(), 4);
  // The free function must agree with the method and count the closing side as well.
  EXPECT_FLOAT_EQ(SplineLength(*square), 4);
  // Opening the spline drops the side from (0, 1) back to (0, 0), and the next GetLength works out
  // the length anew: 3 instead of 4.
  square->SetClosed(/*Value=*/false);
  EXPECT_FLOAT_EQ(square->GetLength(), 3);

  auto pixels = SysCoreUnitSplinesMakeSpline(kSquare, 0, /*closed=*/true);
  // A spline drawn as pixels gets neither a tube nor a length, although its four points would be
  // enough for both.
  pixels->DrawPixels = true;
  EXPECT_EQ(pixels->GetLength(), 0);
  EXPECT_EQ(pixels->GetModel()->Facets.Count, 0);

  auto straight = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {10, 0, 0}});
  // The length is that of a sampled curve, so it is compared with the distance of 10 only to
  // within 0.5.
  EXPECT_NEAR(straight->GetLength(), 10, 0.5);
}

// With ImplicitSurface the tube is the surface at the radius from the
// curve: closed even where rings would leave an end open, and every vertex
// on the radius; without it the open ends stay open. A polyline's curve is
// its control polygon.
TEST(SplineTube, ImplicitSurfaceGivesTheSurfaceAtTheRadius) {
  // No two neighbouring points are equal, so the division by the squared segment length below
  // cannot be by zero.
  const std::vector<TVector3f> bent = {{0, 0, 0}, {4, 0, 0}, {7, 3, 0}, {7, 7, 2}};
  for (bool implicit : {false, true}) {
    SCOPED_TRACE(implicit ? "implicit" : "rings");
    auto s = SysCoreUnitSplinesMakeSpline(bent, 3);
    s->SetRadius(0.5f);
    s->ImplicitSurface = implicit;
    s->BuildModel();
    TSysModel& m = *s->GetModel();
    ASSERT_GT(m.Facets.Count, 0);
    // The same open polyline gives a closed model in the implicit pass and an open one in the ring
    // pass; the remaining checks apply to the implicit surface alone.
    EXPECT_EQ(IsModelClosed(&m), implicit);
    if (!implicit) continue;
    ExpectClosedAndOriented(m, "implicit tube");
    double worst = 0;
    for (TSysVertex* v : m.Vertices) {
      // A vertex is measured against all segments and the smallest distance counts, because near a
      // bend it may belong to either of two.
      double nearest = 1e30;
      for (size_t i = 1; i < bent.size(); ++i) {
        const TVector3f ab = VectorSub3f(bent[i], bent[i - 1]), ap = VectorSub3f(v->Position(), bent[i - 1]);
        // The parameter of the closest point on the segment, held between 0 and 1 so that it
        // cannot leave the segment. For a vertex at (-0.5, 0, 0) and the first segment it is -2 /
        // 16 = -0.125, cut to 0; the distance to the end point is then 0.5, just the radius. This
        // is how the caps at the ends pass the same check as the sides.
        const float t = std::clamp(VectorDot3f(ap, ab) / VectorDot3f(ab, ab), 0.0f, 1.0f);
        nearest =
            std::min(nearest, double(VectorDistance3f(v->Position(), VectorAdd3f(bent[i - 1], VectorScale3f(ab, t)))));
      }
      // Deviations inwards and outwards count alike; the largest may be a tenth of the radius.
      worst = std::max(worst, std::fabs(nearest - 0.5));
    }
    EXPECT_LE(worst, 0.05);
  }
}

TEST(SplineTube, EveryCurveTypeGetsATube) {
  // A Bezier spline's samples are made by the spline, so its tube is built
  // like the others' rather than refused.
  for (int32_t type = 0; type <= 4; ++type) {
    auto s = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {2, 1, 0}, {4, 0, 0}, {6, 1, 0}, {8, 0, 0}}, type);
    s->BuildModel();
    EXPECT_GT(s->GetModel()->Facets.Count, 0) << "type " << type;
    // The end points are 8 apart. The lower bound of 7 leaves room for a curve type that does not
    // run right up to its end points.
    EXPECT_GT(s->CurveLength, 7.0f) << "type " << type;
  }
}

TEST(Spline, TransformResampleAndPolyline) {
  auto s = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {1, 0, 0}, {2, 1, 0}});
  s->BuildModel();
  const int32_t facets = s->GetModel()->Facets.Count;
  TMatrix4x4f m = IdentityMatrix4x4f;
  // The translation sits in the last column: row 0, column 3 moves X by 5.
  m[0][3] = 5;
  // The built tube is moved along with the points and not rebuilt: the facet count stays the same.
  // With the default radius of 0.1 round a curve that now starts at x = 5, its lowest x must be
  // above 4.5.
  s->Transform(m, /*TransformCornerNormals=*/true, /*TransformModel=*/true);
  EXPECT_FLOAT_EQ(s->FirstPoint->X, 5);
  ASSERT_NE(s->GetModel(), nullptr);
  EXPECT_EQ(s->GetModel()->Facets.Count, facets);
  float minX, maxX, minY, maxY, minZ, maxZ;
  s->GetModel()->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  EXPECT_GT(minX, 4.5f);
  // Here the points move without the tube, which would then lie in the wrong place, so the model
  // is dropped.
  s->Transform(m, /*TransformCornerNormals=*/true, /*TransformModel=*/false);
  EXPECT_EQ(s->GetModel(), nullptr);

  auto r = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
  r->Resample(3);
  // Three new points in each of the two intervals make four steps per interval: 2 * 4 steps plus
  // the starting point give 9.
  EXPECT_EQ(r->PointCount, 2 * 4 + 1);
  EXPECT_FLOAT_EQ(r->LastPoint->X, 2);

  auto p = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {5, 0, 0}, {10, 0, 0}});
  p->SetSplineParameter(1);
  p->ConvertToPolyline();
  EXPECT_EQ(p->GetSplineType(), 3);
  EXPECT_GE(p->PointCount, 10);
  EXPECT_NEAR(p->LastPoint->X, 10, 1e-4);
}

// ---------------------------------------------------------------------------
// XML

std::unique_ptr<TSysSplineList> SampleList() {
  // The first spline sets fields one by one so that a field lost on the way through XML shows up
  // as a difference; the second keeps its defaults and has a single point.
  auto list = std::make_unique<TSysSplineList>();
  auto a = SysCoreUnitSplinesMakeSpline({{0, 0, 0}, {1.5f, -2, 3}, {4, 5, 6.25f}}, 2, /*closed=*/true);
  a->SetRadius(0.25f);
  a->DrawPixels = true;
  a->SetRoundEnds(/*Value=*/true);
  a->SetSplineParameter(0.75f);
  a->Color = 0x102030;
  a->SetPrecision(0.02f);
  // The name holds a character of two bytes in UTF-8 and angle brackets, which have to be escaped
  // in an XML attribute.
  a->Name = "Rand \xC3\xA4 <1>";
  a->PointColorHigh = 0x404040;
  a->SetDragParameter(0.5f);
  a->DragScaleFactor = 0.3f;
  a->DragStartPointFixed = true;
  a->DragEndPointFixed = true;
  a->ImplicitSurface = true;
  a->PointSize = 0.7f;
  a->UseVertexColor = false;
  a->PointColor = 0x0000FF;
  a->Visible = false;
  a->PointsVisible = true;
  a->AllSet = false;
  a->HandleAsClosedSpline = true;
  a->HighlightFirstControlPoint = true;
  a->HighlightLastControlPoint = true;
  a->FirstPoint->VertexColor = 0xABCDEF;
  // release() hands the spline over to the list; nothing here deletes it.
  list->Add(a.release());
  list->Add(SysCoreUnitSplinesMakeSpline({{7, 8, 9}}).release());
  list->Visible = false;
  return list;
}

// Floats are compared exactly, so the text form must carry enough digits to give back values such
// as 0.3f and 0.7f bit for bit.
void ExpectSameSpline(const TSysSpline& a, const TSysSpline& b) {
  EXPECT_EQ(a.GetSplineType(), b.GetSplineType());
  EXPECT_EQ(a.GetClosed(), b.GetClosed());
  EXPECT_EQ(a.GetRadius(), b.GetRadius());
  EXPECT_EQ(a.DrawPixels, b.DrawPixels);
  EXPECT_EQ(a.GetRoundEnds(), b.GetRoundEnds());
  EXPECT_EQ(a.GetSplineParameter(), b.GetSplineParameter());
  EXPECT_EQ(a.Color, b.Color);
  EXPECT_EQ(a.GetPrecision(), b.GetPrecision());
  EXPECT_EQ(a.Name, b.Name);
  EXPECT_EQ(a.PointColorHigh, b.PointColorHigh);
  EXPECT_EQ(a.GetDragParameter(), b.GetDragParameter());
  EXPECT_EQ(a.DragScaleFactor, b.DragScaleFactor);
  EXPECT_EQ(a.DragStartPointFixed, b.DragStartPointFixed);
  EXPECT_EQ(a.DragEndPointFixed, b.DragEndPointFixed);
  EXPECT_EQ(a.ImplicitSurface, b.ImplicitSurface);
  EXPECT_EQ(a.PointSize, b.PointSize);
  EXPECT_EQ(a.UseVertexColor, b.UseVertexColor);
  EXPECT_EQ(a.PointColor, b.PointColor);
  EXPECT_EQ(a.Visible, b.Visible);
  EXPECT_EQ(a.PointsVisible, b.PointsVisible);
  EXPECT_EQ(a.AllSet, b.AllSet);
  EXPECT_EQ(a.HandleAsClosedSpline, b.HandleAsClosedSpline);
  EXPECT_EQ(a.HighlightFirstControlPoint, b.HighlightFirstControlPoint);
  EXPECT_EQ(a.HighlightLastControlPoint, b.HighlightLastControlPoint);
  // This has to be fatal: the loop below ends with the first chain and would follow a null pointer
  // if the second were shorter.
  ASSERT_EQ(a.PointCount, b.PointCount);
  for (const TSysVertex *p = a.FirstPoint, *q = b.FirstPoint; p; p = p->Next, q = q->Next) {
    EXPECT_EQ(p->X, q->X);
    EXPECT_EQ(p->Y, q->Y);
    EXPECT_EQ(p->Z, q->Z);
    EXPECT_EQ(p->VertexColor, q->VertexColor);
  }
}

// The name of the root element, shared by the saved files and the documents put together as text
// below.
const char kIdentifier[] = "SplineFile";

TEST(SplineListXML, RoundTripsEveryPublishedFieldAndPassesXmllint) {
  TTempDir dir;
  const std::string file = dir.File("splines.xml");
  std::unique_ptr<TSysSplineList> list = SampleList();
  SaveObjectToXMLFile(file, list.get(), kIdentifier, "1", /*utf8=*/false);
  TSysSplineList back;
  // The list is not empty before reading. A count of 2 and not 3 afterwards shows that reading
  // replaces the old contents.
  back.Add(SysCoreUnitSplinesMakeSpline({{9, 9, 9}}).release());
  ReadObjectFromXMLFile(file, &back, kIdentifier, "1", /*utf8=*/false);
  EXPECT_FALSE(back.Visible);
  ASSERT_EQ(back.SplineCount, 2);
  ExpectSameSpline(*list->FirstSpline, *back.FirstSpline);
  ExpectSameSpline(*list->LastSpline, *back.LastSpline);
  // Both directions of the links between splines have to be set up by reading, not just the first
  // and last pointers.
  EXPECT_EQ(back.FirstSpline->NextSpline, back.LastSpline);
  EXPECT_EQ(back.LastSpline->PrevSpline, back.FirstSpline);

  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_file(file.c_str()));
  pugi::xml_node spline = doc.child(kIdentifier).child("Object").child("Splines").child("Object");
  EXPECT_STREQ(spline.attribute("type").value(), "TSysSpline");
  // The 24 properties are the same ones that ExpectSameSpline compares. A newly published field
  // changes this number and needs a line in that function as well.
  EXPECT_EQ(std::distance(spline.children("Property").begin(), spline.children("Property").end()), 24);
  pugi::xml_node point = spline.child("ControlPoints").child("Object");
  EXPECT_STREQ(point.attribute("type").value(), "TSysVertex");
  EXPECT_STREQ(point.child("Property").attribute("name").value(), "VertexColor");
  EXPECT_STREQ(point.child("Vector").attribute("name").value(), "p");

  // The skip comes last, so all the checks above have run even where xmllint is missing.
  if (!testsupport::HaveTool("xmllint")) GTEST_SKIP() << "xmllint not installed";
  // The exit code is appended to the output, so one comparison covers both: a silent run that ends
  // with 0 gives just this line.
  const std::string lint = testsupport::RunCommand("xmllint --noout '" + file + "' 2>&1; echo rc=$?");
  EXPECT_EQ(lint, "rc=0\n") << lint;
}

TEST(SplineListXML, MissingElementsEmptyTheList) {
  pugi::xml_document doc;
  pugi::xml_node node = doc.append_child("Object");
  TSysSplineList list;
  list.Add(SysCoreUnitSplinesMakeSpline(kSquare).release());
  // The node has no children at all. That is not an error; the list ends up empty with its
  // pointers cleared, and a single spline below likewise loses its points.
  list.ReadFromXML(node);
  EXPECT_EQ(list.SplineCount, 0);
  EXPECT_EQ(list.FirstSpline, nullptr);

  auto s = SysCoreUnitSplinesMakeSpline(kSquare);
  s->ReadFromXML(node);
  EXPECT_EQ(s->PointCount, 0);
}

// Puts the fragment into a complete document whose root name and version match what the tests pass
// to the loader, so an error comes from the splines and not from the frame.
std::string Document(const std::string& splines) {
  return std::string("<") + kIdentifier + " version=\"1\"><Object name=\"MainObject\" type=\"TSysSplineList\">" +
         "<Property name=\"Visible\" value=\"True\"/><Splines>" + splines + "</Splines></Object></" + kIdentifier + ">";
}

TEST(SplineListXML, HostileInputRaisesAndKeepsWhatWasRead) {
  // A valid spline with one point. Placed in front of a broken one, it shows that what was read
  // before the error stays.
  const std::string good =
      "<Object type=\"TSysSpline\"><ControlPoints><Object type=\"TSysVertex\">"
      "<Vector name=\"p\" x=\"1\" y=\"2\" z=\"3\"/></Object></ControlPoints></Object>";
  struct TCase {
    const char* what;
    std::string splines;
    int32_t kept;  // splines left in the list after the error
  };
  // The broken spline itself is not kept: a good one followed by a bad one leaves 1, and a bad one
  // alone leaves 0, even if it failed as deep as at one of its points.
  const std::vector<TCase> cases = {
      {"a point of another class",
       good + "<Object type=\"TSysSpline\"><ControlPoints><Object type=\"TSysSplineList\"/></ControlPoints></Object>",
       1},
      {"an unknown class", "<Object type=\"TNoSuchThing\"/>", 0},
      {"a spline of another class", "<Object type=\"TSysVertex\"/>", 0},
      {"a point vector that is no vector",
       "<Object type=\"TSysSpline\"><ControlPoints><Object type=\"TSysVertex\"><Matrix4x4 "
       "name=\"p\"/></Object></ControlPoints></Object>",
       0},
      {"nil in the list", good + "<Object type=\"nil\"/>", 1},
  };
  for (const TCase& c : cases) {
    TSysSplineList list;
    EXPECT_ANY_THROW(LoadObjectFromXMLText(Document(c.splines), &list, nullptr, kIdentifier, "1", false)) << c.what;
    EXPECT_EQ(list.SplineCount, c.kept) << c.what;
    int32_t walked = 0;
    // Counts by following the links. After an exception the chain and SplineCount must still
    // agree, or later walks and the clean-up of the list would go wrong.
    for (TSysSpline* s : list) {
      (void)s;
      ++walked;
    }
    EXPECT_EQ(walked, list.SplineCount) << c.what;
  }

  // Bad numbers are clamped by the setters, unknown properties refused.
  TSysSplineList list;
  const std::string clamped =
      "<Object type=\"TSysSpline\"><Property name=\"SplineType\" value=\"-9\"/>"
      "<Property name=\"Radius\" value=\"-1\"/><ControlPoints/></Object>";
  LoadObjectFromXMLText(Document(clamped), &list, nullptr, kIdentifier, "1", /*utf8=*/false);
  // The load raises nothing here: the spline stays in the list with its type corrected from -9 to
  // 0 and its radius from -1 to 1.
  ASSERT_EQ(list.SplineCount, 1);
  EXPECT_EQ(list.FirstSpline->GetSplineType(), 0);
  EXPECT_EQ(list.FirstSpline->GetRadius(), 1);
}

}  // namespace
