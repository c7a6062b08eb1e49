// Sys objects: the list's ownership rules (scan clouds merged, foreign
// objects left alone), bounds, meshes, the wrapped model, the XML form of an
// object without its list links, and the parametric curve's conversion to a
// polyline spline and its closest point.

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <pugixml.hpp>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"

namespace {

// The cloud is created on the heap because it is handed to a list, which takes it over.
TSysObjectPointCloudScanData* Cloud(std::initializer_list<TVector3f> points) {
  auto* c = new TSysObjectPointCloudScanData();
  for (const TVector3f& p : points) AddScanDataPoint(*c, p, 40, {0, 0, 1});
  return c;
}

TEST(SysObjectList, ScanCloudsMergeIntoOne) {
  TSysObjectList list;
  TSysObjectPointCloudScanData* first = Cloud({{0, 0, 0}, {1, 0, 0}});
  // An empty list has no cloud to merge into, so the object itself is kept.
  EXPECT_EQ(list.Add(first), first);
  // The points move into the first cloud and the one passed in is not kept. Callers must go on
  // with the answer and not with their own pointer.
  TSysObject* held = list.Add(Cloud({{2, 0, 0}}));
  EXPECT_EQ(held, first) << "the object that holds the points is answered";
  EXPECT_EQ(list.ObjectCount, 1);
  ASSERT_EQ(first->Count(), 3);
  EXPECT_FLOAT_EQ(first->PointPosition(2)->X, 2);
  // An index equal to the count is out of range and answers null.
  EXPECT_EQ(first->PointPosition(3), nullptr);
  // Normals are stored as small integers, with a component of 1.0 kept as 127.
  EXPECT_EQ(first->Points[0]->Normal[2], 127);

  auto* model = new TSysObjectSysModel();
  list.Add(model);
  // Merging concerns scan clouds alone; an object of another class gets its own place in the list.
  EXPECT_EQ(list.ObjectCount, 2);
  float b[6];
  list.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[0], 0);
  // The added model is empty and must not widen the box, so x still runs from 0 to 2.
  EXPECT_FLOAT_EQ(b[1], 2);
}

TEST(SysObjectList, DeleteLeavesForeignObjectsAlone) {
  TSysObjectList list, other;
  auto* mine = new TSysObjectSysModel();
  auto* theirs = new TSysObjectSysModel();
  list.Add(mine);
  other.Add(theirs);
  // The object is linked into another list. Unlinking it here would upset the count and the links
  // of both, so the call has to do nothing.
  list.Delete(theirs);
  EXPECT_EQ(list.ObjectCount, 1);
  EXPECT_EQ(list.FirstObject, mine);
  EXPECT_EQ(other.FirstObject, theirs);
  list.Delete(mine);
  EXPECT_EQ(list.ObjectCount, 0);
  EXPECT_EQ(list.FirstObject, nullptr);
}

TEST(SysObjectList, EmptyListAndWrappedModel) {
  TSysObjectList list;
  float b[6];
  list.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // With no objects the box is inside out, minimum above maximum, so the first real point replaces
  // both limits. Callers must expect this before using the size.
  EXPECT_FLOAT_EQ(b[0], 3.4e38f);
  EXPECT_FLOAT_EQ(b[1], -3.4e38f);

  auto* wrapped = new TSysObjectSysModel();
  EXPECT_EQ(wrapped->SysModel->Vertices.Count, 0);
  EXPECT_TRUE(wrapped->Visible);
  EXPECT_EQ(wrapped->Color, 0x008000);
  EXPECT_FLOAT_EQ(wrapped->Accuracy, -1.0f);
  TSysVertex* a = wrapped->SysModel->AddVertex({0, 0, 0});
  TSysVertex* c = wrapped->SysModel->AddVertex({1, 0, 0});
  TSysVertex* d = wrapped->SysModel->AddVertex({0, 1, 0});
  wrapped->SysModel->AddFacet(a, c, d);
  // Values other than the defaults checked above show that Assign carries them over.
  wrapped->Color = 0x123456;
  wrapped->SpareValue = 9;
  list.Add(wrapped);

  // The mesh is new and belongs to the caller.
  std::unique_ptr<TSysModel> mesh(list.CreateModel());
  EXPECT_EQ(mesh->Facets.Count, 0) << "a wrapped model gives the base's empty mesh";

  TSysObjectList copy;
  copy.Assign(list);
  // The cast proves that the copy kept the object's real class, which a copy of the base part
  // alone would lose.
  auto* clone = dynamic_cast<TSysObjectSysModel*>(copy.FirstObject);
  ASSERT_NE(clone, nullptr);
  EXPECT_NE(clone, wrapped);
  EXPECT_EQ(clone->SysModel->Facets.Count, 1);
  EXPECT_EQ(clone->Color, 0x123456);
  EXPECT_EQ(clone->SpareValue, 9u);

  // Read from the original, which the flip of the copied list must not touch.
  const float z = wrapped->SysModel->Facets.First->Normal.Z;
  copy.FlipAll();
  EXPECT_FLOAT_EQ(clone->SysModel->Facets.First->Normal.Z, -z);
  copy.ScaleAll(2);
  copy.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  // The triangle reached x = 1, so doubling takes it to 2.
  EXPECT_FLOAT_EQ(b[1], 2);
  TMatrix4x4f t = IdentityMatrix4x4f;
  // The translation stands in the last column, so row 1 shifts y by 3 and the lowest y goes from 0
  // to 3.
  t[1][3] = 3;
  copy.Transform(t);
  copy.GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
  EXPECT_FLOAT_EQ(b[2], 3);
}

// The kernel's model tests run without the view, which alone installs the
// drawing: every drawing routine then does nothing, and touches nothing.
TEST(SysObjectDrawing, WithoutTheViewNothingIsDrawn) {
  // Fatal, because the draw calls below rely on no hook being installed.
  ASSERT_EQ(TSysSpline::DrawHook, nullptr) << "these tests run without the view's drawing";
  TSysModel model;
  TSysSpline* s = new TSysSpline();
  s->AddPoint({0, 0, 0});
  s->AddPoint({1, 0, 0});
  // Gives DrawPoints something it would have to draw.
  s->PointsVisible = true;
  model.Splines->Add(s);
  model.Splines->Draw({0, 0, -1}, 0, false, 1, 0, nullptr);
  model.Splines->DrawPoints();
  model.Splines->DrawLines(1);
  EXPECT_EQ(s->GetModel(), nullptr) << "the tube is built only to be drawn";
  TSysSketch sketch;
  sketch.Draw({0, 0, -1}, false, false, 0);
  model.SysObjects->Add(new TSysObjectSysModel());
  model.SysObjects->Draw({0, 0, -1}, 0, &model, false, nullptr);
}

TEST(SysObject, XMLLeavesTheListLinksOut) {
  TSysObjectList list;
  auto* a = new TSysObjectSysModel();
  auto* b = new TSysObjectSysModel();
  list.Add(a);
  list.Add(b);
  // A value other than the default of -1, so reading it back proves that it was written.
  a->SetAccuracy(0.25f);
  pugi::xml_document doc;
  // The first object has b as its neighbour. If the links were written, b would turn up nested
  // inside the node of a.
  XMLWriteObject(doc, "", a, /*utf8=*/false);
  pugi::xml_node node = doc.child("Object");
  int properties = 0;
  for (pugi::xml_node p : node.children("Property")) {
    ++properties;
    EXPECT_STRNE(p.attribute("name").value(), "Next");
    EXPECT_STRNE(p.attribute("name").value(), "Prev");
  }
  // A property added to the written form changes this count, so the test must change with it.
  EXPECT_EQ(properties, 3);
  EXPECT_FALSE(node.child("Object")) << "no neighbour written inside";
  TSysObjectSysModel back;
  // Fills an object that already exists and is in no list.
  XMLReadExistingObject(node, &back, TSysObject::StaticClassInfo(), /*utf8=*/false);
  EXPECT_FLOAT_EQ(back.Accuracy, 0.25f);
}

// A curve for the conversions: a line, a full circle, or a step.
class TTestCurve : public TSysObjectParametricCurve {
 public:
  enum TKind { Line, Circle, Step };
  explicit TTestCurve(TKind k) : kind(k) {}
  TSysObject* Clone() const override { return new TTestCurve(kind); }
  // The overrides with empty or trivial bodies just complete the class; the tests below use the
  // conversions and the closest point.
  void Transform(const TMatrix4x4f&) override {}
  void Scale(float) override {}
  void GetBounds(float& a, float& b, float& c, float& d, float& e, float& f) const override {
    a = b = c = d = e = f = 0;
  }
  void Draw(const TVector3f&, uint8_t, TSysModel*, bool, TCoreRenderer*) override {}
  bool GetClosed() const override { return kind == Circle; }
  void Evaluate(TVector3f& P, float T) const override {
    switch (kind) {
      case Line:
        // At the end T = 1 this gives (1, 2, 0), the values checked below.
        P = {T, 2 * T, 0};
        break;
      case Circle:
        // The end repeats the start exactly, as a closed curve's does.
        P = T >= EndParameter() ? TVector3f{1, 0, 0} : TVector3f{std::cos(T), std::sin(T), 0};
        break;
      case Step:
        // The jump at 0.5 stays one unit high however finely the curve is divided, so the
        // tolerance can never be met across it.
        P = {T, T < 0.5f ? 0.0f : 1.0f, 0};
        break;
    }
  }
  float StartParameter() const override { return 0; }
  float EndParameter() const override { return kind == Circle ? 2 * std::numbers::pi_v<float> : 1; }
  TKind kind;
};

TEST(ParametricCurve, ToSpline) {
  // The curve is a temporary that dies at the end of this statement, so the spline must hold its
  // own points.
  std::unique_ptr<TSysSpline> line(TTestCurve(TTestCurve::Line).ToSpline(0.01f));
  // A straight line has no deviation at any point, so its two ends are enough.
  ASSERT_EQ(line->PointCount, 2);
  EXPECT_EQ(line->GetSplineType(), 3);
  EXPECT_FLOAT_EQ(line->LastPoint->Y, 2);
  // Value carries the curve parameter of the point, here the end parameter 1.
  EXPECT_FLOAT_EQ(line->LastPoint->Value, 1);

  std::unique_ptr<TSysSpline> circle(TTestCurve(TTestCurve::Circle).ToSpline(0.01f));
  EXPECT_TRUE(circle->GetClosed());
  // A loose lower bound: for a deviation of 0.01 on a unit circle a chord may span about 0.283
  // radians, which takes at least 23 pieces.
  EXPECT_GT(circle->PointCount, 8);
  EXPECT_GT(VectorDistance3f(circle->LastPoint->Position(), circle->FirstPoint->Position()), 1e-3f)
      << "the end that repeats the start is dropped";
  for (TSysVertex* v = circle->FirstPoint; v && v->Next; v = v->Next) {
    // A chord is furthest from the circle at its middle, so 1 minus the length there is its
    // deviation. The limit of 0.011 leaves room for rounding above the tolerance of 0.01.
    const TVector3f mid = VectorScale3f(VectorAdd3f(v->Position(), v->Next->Position()), 0.5f);
    EXPECT_LT(1 - VectorLength3f(mid), 0.011f);
  }

  // A jump or a tolerance of 0 must still end, with a bounded point count.
  std::unique_ptr<TSysSpline> step(TTestCurve(TTestCurve::Step).ToSpline(0.001f));
  EXPECT_LT(step->PointCount, 100);
  // No chord of a circle has a deviation of 0, so the limit on the division must end it.
  std::unique_ptr<TSysSpline> exact(TTestCurve(TTestCurve::Circle).ToSpline(0));
  EXPECT_LE(exact->PointCount, 65537);
  EXPECT_GT(exact->PointCount, 1000);

  // With a mapping the deviation is measured in the mapped space.
  auto stretch = [](float U, float V) { return TVector3f{U, 1000 * V * V, 0}; };
  // The line is straight in its own space but becomes (T, 4000 * T * T) when mapped. Halfway the
  // curve is at 1000 and the chord at 2000, so more points are needed.
  std::unique_ptr<TSysSpline> mapped(TTestCurve(TTestCurve::Line).ToMappedSpline(stretch, 0.01f));
  EXPECT_GT(mapped->PointCount, 2);
  EXPECT_FLOAT_EQ(mapped->LastPoint->Y, 2) << "points stay unmapped";
}

TEST(ParametricCurve, ClosestPoint) {
  TTestCurve circle(TTestCurve::Circle);
  TVector3f q;
  float t;
  EXPECT_TRUE(circle.ClosestPoint({0, 3, 0}, q, t));
  EXPECT_NEAR(q.X, 0, 1e-3);
  EXPECT_NEAR(q.Y, 1, 1e-3);
  // The parameter gets a wider tolerance than the position: near the closest point the distance
  // hardly changes with t.
  EXPECT_NEAR(t, std::numbers::pi / 2, 1e-2);
  EXPECT_TRUE(TTestCurve(TTestCurve::Line).ClosestPoint({5, 10, 0}, q, t));
  // The point lies on the line's extension at T = 5, so the answer is held at the end parameter 1.
  EXPECT_NEAR(t, 1, 1e-4);
}

}  // namespace
