// The extruded figure: the subdivision of the polyline, prisms closed and
// of the shoelace area times the height, a flat figure of one layer, and
// the refused inputs that leave the output model as it was.
#include "tools/qeCreateGeometricFigureB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "SolidChecks.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"

namespace {

// The polygon's area in the X-Z plane.
double ShoelaceArea(const std::vector<TVector3f>& p) {
  double a = 0;
  for (size_t k = 0; k < p.size(); ++k) {
    const TVector3f& u = p[k];
    const TVector3f& v = p[(k + 1) % p.size()];
    a += double(u.X) * v.Z - double(v.X) * u.Z;
  }
  return std::fabs(a) / 2;
}

// Running clockwise in (x, z), so that the walls face outward along +Y.
std::vector<TVector3f> Pentagon() {
  std::vector<TVector3f> p;
  for (int k = 0; k < 5; ++k) {
    const double a = -2 * M_PI * k / 5;
    p.push_back({float(2 * std::cos(a)), 0, float((k == 2 ? 3 : 2) * std::sin(a))});
  }
  return p;
}

TEST(qeCreateGeometricFigureB, RefinedSquareGivesTwelvePointsAndAClosedBox) {
  TSysModel m;
  TqeCreateGeometricFigureB f;
  f.OModel = &m;
  for (const TVector3f& p : {TVector3f{0, 0, 0}, {3, 0, 0}, {3, 0, -3}, {0, 0, -3}}) f.AddPoint(p);
  f.RefineInput = true;
  f.RefineNumber = 3;
  f.RemoveListOnExit = false;
  ASSERT_EQ(f.Execute(), 0) << f.MessageText;
  ASSERT_EQ(f.Points.size(), 12u);
  // Evenly spaced along each side.
  for (size_t k = 0; k < 12; ++k)
    EXPECT_NEAR(VectorLength3f(VectorSub3f(f.Points[(k + 1) % 12]->Position(), f.Points[k]->Position())), 1, 1e-6);
  solidfix::ExpectClosedSolid(m, 1, "box");
  EXPECT_NEAR(solidfix::Volume(m), 9 * f.Height, 9 * f.Height * 0.001);
}

TEST(qeCreateGeometricFigureB, PrismsHaveTheShoelaceAreaTimesTheHeight) {
  for (int32_t layers : {2, 4}) {
    SCOPED_TRACE(layers);
    TSysModel m;
    TqeCreateGeometricFigureB f;
    f.OModel = &m;
    for (const TVector3f& p : Pentagon()) f.AddPoint(p);
    f.Height = 2.5f;
    f.HeightLayers = layers;
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    EXPECT_TRUE(f.Points.empty());
    solidfix::ExpectClosedSolid(m, 1, "pentagon");
    const double expected = ShoelaceArea(Pentagon()) * 2.5;
    EXPECT_NEAR(solidfix::Volume(m), expected, expected * 0.001);
    float top = -1e9f;
    for (TSysVertex* v : m.Vertices) top = std::max(top, v->Y);
    EXPECT_FLOAT_EQ(top, 2.5f);
  }
}

TEST(qeCreateGeometricFigureB, OpenListsAndSingleLayers) {
  // Without CyclicList the closing segment is neither refined nor walled.
  {
    TqeCreateGeometricFigureB f;
    TSysModel m;
    f.OModel = &m;
    for (const TVector3f& p : {TVector3f{0, 0, 0}, {3, 0, 0}, {3, 0, -3}, {0, 0, -3}}) f.AddPoint(p);
    f.RefineInput = true;
    f.RefineNumber = 3;
    f.CyclicList = false;
    f.CloseBottom = f.CloseTop = false;
    f.RemoveListOnExit = false;
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    EXPECT_EQ(f.Points.size(), 10u);
    EXPECT_EQ(m.Facets.Count, 2 * 9);
  }
  // One layer: a flat polygon closed once.
  {
    TqeCreateGeometricFigureB f;
    TSysModel m;
    f.OModel = &m;
    for (const TVector3f& p : Pentagon()) f.AddPoint(p);
    f.HeightLayers = 1;
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    ASSERT_GT(m.Facets.Count, 0);
    double area = 0;
    for (TSysFacet* t : m.Facets) {
      TVector3f n;
      CalcFacetNormalPrecise(t, n);
      EXPECT_LT(n.Y, 0) << "the bottom faces against Direction";
      const TVector3f a = t->Vertex[0]->Position(), b = t->Vertex[1]->Position(), c = t->Vertex[2]->Position();
      area += VectorLength3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a))) / 2;
    }
    EXPECT_NEAR(area, ShoelaceArea(Pentagon()), 1e-4);
  }
}

TEST(qeCreateGeometricFigureB, RefusedInputsLeaveTheOutputAlone) {
  struct TBad {
    int32_t Points, Layers;
  };
  for (const TBad k : {TBad{1, 2}, TBad{2, 2}, TBad{4, 0}, TBad{4, -3}}) {
    SCOPED_TRACE(k.Points * 100 + k.Layers);
    TRecordingMessageSink sink;
    TScopedMessageSink scoped(sink);
    TSysModel m;
    m.AddFacet(m.AddVertex({0, 0, 0}), m.AddVertex({1, 0, 0}), m.AddVertex({0, 1, 0}));
    TqeCreateGeometricFigureB f;
    f.OModel = &m;
    for (int32_t i = 0; i < k.Points; ++i) f.AddPoint({float(i), 0, float(i * i)});
    f.HeightLayers = k.Layers;
    EXPECT_EQ(f.Execute(), -1);
    EXPECT_FALSE(f.MessageText.empty());
    EXPECT_EQ(sink.LastText(), f.MessageText);
    EXPECT_EQ(m.Facets.Count, 1);
    EXPECT_EQ(m.Vertices.Count, 3);
    EXPECT_TRUE(f.Points.empty());
  }
  // No point at all: nothing to do.
  TSysModel m;
  TqeCreateGeometricFigureB f;
  f.OModel = &m;
  EXPECT_EQ(f.Execute(), 0);
}

}  // namespace
