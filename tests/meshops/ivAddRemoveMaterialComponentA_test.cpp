// Add/remove material on a flat plate: the bell's height at the centre and
// near the radius, the facing test of the start facet, the selection
// limit, the fictive offset converging on its goal, a patch far larger than
// the call stack would allow; and the scale component.

#include "meshops/ivAddRemoveMaterialComponentA.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "meshops/PlaneFixtures.h"
#include "meshops/irScaleComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// A plate of 41 x 41 vertices 0.25 apart over [0, 10]^2, facing +z.
void AddRemoveMaterialComponentAMakePlate(TSysModel& m, int n = 41, float step = 0.25f) {
  planefix::MakeGridMesh(m, n, step, [](float, float) { return 0.0f; });
}

// Takes the first match in list order. A vertex inside the grid is a corner of several facets, but
// on a flat plate they all face the same way, so any of them serves as a start facet. Returns null
// when no corner lies within 1e-6 of p.
TSysFacet* FacetWithCorner(TSysModel& m, const TVector3f& p) {
  for (TSysFacet* f : m.Facets)
    for (TSysVertex* c : f->Vertex)
      if (VectorDistance3f(c->Position(), p) < 1e-6f) return f;
  return nullptr;
}

// Copies the coordinates in list order. The tests pair them with the vertices by a running index,
// which holds only while Execute neither adds nor reorders vertices, so those tests turn
// SplitTriangles off.
std::vector<TVector3f> Positions(TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

// A Gaussian whose standard deviation is a third of the radius: at d = radius the exponent is
// -4.5, so an amplitude of 0.1 has fallen to about 0.0011 there.
double Bell(double amplitude, double radius, double d) {
  return amplitude * std::exp(-d * d / (2 * radius * radius / 9));
}

// Lies on a grid vertex (20 steps of 0.25, exact in float), so the tests can look for a distance
// of exactly 0.
const TVector3f kCentre{5, 5, 0};

TEST(AddRemoveMaterial, VerticesRiseByTheBellAlongTheirDirection) {
  struct TCase {
    const char* What;
    float Amplitude;
    TVector3f Direction;
    bool MoveRelative;
    // The plate's normal is +z, so its cosine with Direction is simply Direction's Z: 0.8 for the
    // slanted rows, just above the limit, and -1 for the one facing away. In the last row the
    // cosine 1 equals the limit and nothing may move: the limit itself is excluded.
    float CosMaxAngle;
    bool Moves;
  } cases[] = {
      {"push", 0.1f, {0, 0, 1}, false, 0.7853982f, true},
      {"pull", -0.2f, {0, 0, 1}, false, 0.7853982f, true},
      {"slanted direction", 0.1f, {0, 0.6f, 0.8f}, false, 0.7853982f, true},
      {"slanted, along the facet normals", 0.1f, {0, 0.6f, 0.8f}, true, 0.7853982f, true},
      {"start facet facing away", 0.1f, {0, 0, -1}, false, 0.7853982f, false},
      {"facing exactly at the limit", 0.1f, {0, 0, 1}, false, 1.0f, false},
  };
  // Radius a hair above 4, so that the vertex 4 away is just inside.
  const float radius = 4.0001f;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TSysModel m;
    AddRemoveMaterialComponentAMakePlate(m);
    const std::vector<TVector3f> before = Positions(m);
    TivAddRemoveMaterialComponentA a;
    a.OModel = &m;
    a.Radius = radius;
    a.Amplitude = c.Amplitude;
    a.Direction = c.Direction;
    a.MoveRelative = c.MoveRelative;
    a.CosMaxAngle = c.CosMaxAngle;
    a.SplitTriangles = false;
    a.Center = kCentre;
    a.StartFacet = FacetWithCorner(m, kCentre);
    ASSERT_EQ(a.Execute(), 0) << a.MessageText;
    // With MoveRelative the shift follows the facet normals, which are all +z here, so the slanted
    // Direction must leave no trace in Y.
    const TVector3f along = c.MoveRelative ? TVector3f{0, 0, 1} : c.Direction;
    size_t i = 0;
    for (TSysVertex* v : m.Vertices) {
      const TVector3f was = before[i++];
      const double d = VectorDistance3f(was, kCentre);
      // Zero outside the radius and in the rows that must not move, so the same three checks also
      // prove that those vertices stay put.
      const double w = c.Moves && d < radius ? Bell(c.Amplitude, radius, d) : 0;
      EXPECT_NEAR(v->X - was.X, w * along.X, 1e-6);
      EXPECT_NEAR(v->Y - was.Y, w * along.Y, 1e-6);
      EXPECT_NEAR(v->Z - was.Z, w * along.Z, 1e-6);
      if (d == 0 && c.Moves) {
        EXPECT_NEAR(VectorDistance3f(v->Position(), was), std::fabs(c.Amplitude), 1e-7);
      }
      // The rim value exp(-4.5) belongs to d = radius. The extra 0.0001 in the radius changes it
      // by less than the tolerance of 1e-6.
      if (std::fabs(d - 4) < 1e-6 && c.Moves) {
        EXPECT_NEAR(VectorDistance3f(v->Position(), was), std::fabs(c.Amplitude) * std::exp(-4.5), 1e-6);
      }
    }
    // Nothing was selected beforehand, so a bit found here would be a mark left behind by the run.
    // This is checked for the rows that move nothing as well.
    for (TSysFacet* f : m.Facets) EXPECT_EQ(f->Flags & 0x101u, 0u);
    for (TSysVertex* v : m.Vertices) EXPECT_EQ(v->Flags & 0x41u, 0u);
  }
}

TEST(AddRemoveMaterial, SelectedFacetsOnlyKeepsToTheSelectionAndRestoresIt) {
  for (const bool anySelected : {false, true}) {
    SCOPED_TRACE(anySelected ? "left half selected" : "nothing selected");
    TSysModel m;
    AddRemoveMaterialComponentAMakePlate(m);
    std::map<const TSysFacet*, bool> selected;
    for (TSysFacet* f : m.Facets) {
      // The 5.01 lets in facets with a side on the line x = 5, while the first corner must lie
      // strictly left of it. The column x = 5 is thus the border of the selection and is expected
      // to stay where it is.
      const bool left = f->Vertex[0]->X < 5 && f->Vertex[1]->X < 5.01f && f->Vertex[2]->X < 5.01f;
      if (anySelected && left) f->Flags |= 1;
      // Recorded for every facet, selected or not, so that a bit wrongly set shows up as well as
      // one wrongly cleared.
      selected[f] = (f->Flags & 1) != 0;
    }
    const std::vector<TVector3f> before = Positions(m);
    TivAddRemoveMaterialComponentA a;
    a.OModel = &m;
    a.SelectedFacetsOnly = true;
    a.SplitTriangles = false;
    a.Center = kCentre;
    a.StartFacet = FacetWithCorner(m, kCentre);
    ASSERT_EQ(a.Execute(), 0) << a.MessageText;
    size_t i = 0;
    int moved = 0;
    for (TSysVertex* v : m.Vertices) {
      const TVector3f was = before[i++];
      if (v->Z != was.Z) {
        ++moved;
        EXPECT_LT(was.X, 5) << "only vertices inside the selection move";
      }
    }
    // An empty selection is no error: Execute still returns 0, but no vertex may move.
    EXPECT_EQ(moved > 0, anySelected);
    for (TSysFacet* f : m.Facets) {
      EXPECT_EQ((f->Flags & 1) != 0, selected[f]);
      EXPECT_EQ(f->Flags & 0x100u, 0u);
    }
  }
}

TEST(AddRemoveMaterial, FictiveOffsetStepsTagsToTheGoalAndStops) {
  struct TCase {
    int32_t StartTag;
    float Goal;
  } cases[] = {{0, 0.3f}, {1000, 0.3f}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.StartTag);
    TSysModel m;
    AddRemoveMaterialComponentAMakePlate(m);
    for (TSysVertex* v : m.Vertices) v->Tag = c.StartTag;
    const std::vector<TVector3f> before = Positions(m);
    TivAddRemoveMaterialComponentA a;
    a.OModel = &m;
    a.FictiveOffset = true;
    a.DestinationOffset = c.Goal;
    a.SplitTriangles = false;
    a.Center = kCentre;
    a.StartFacet = FacetWithCorner(m, kCentre);
    // Tags count thousandths of the offset, so the goal of 0.3 is a tag of 300.
    const int32_t goal = 300;
    TSysVertex* centre = nullptr;
    for (TSysVertex* v : m.Vertices)
      if (VectorDistance3f(v->Position(), kCentre) == 0) centre = v;
    ASSERT_NE(centre, nullptr);
    std::vector<int32_t> centreTags;
    // At 100 a run the centre needs 3 runs from 0 and 7 from 1000, so several runs remain in which
    // it must stay on the goal.
    for (int run = 0; run < 12; ++run) {
      ASSERT_EQ(a.Execute(), 0) << a.MessageText;
      centreTags.push_back(centre->Tag);
      for (TSysVertex* v : m.Vertices) {
        // Never beyond the goal, on either side.
        if (c.StartTag < goal) {
          EXPECT_LE(v->Tag, goal);
        } else {
          EXPECT_GE(v->Tag, goal);
        }
      }
    }
    if (c.StartTag == 0) {
      EXPECT_EQ(centreTags[0], 100);
      EXPECT_EQ(centreTags[1], 200);
    } else {
      // The same settings step downwards when the tag starts above the goal.
      EXPECT_EQ(centreTags[0], 900);
    }
    EXPECT_EQ(centreTags.back(), goal);
    EXPECT_EQ(centreTags[centreTags.size() - 2], goal) << "stays on the goal";
    size_t i = 0;
    for (TSysVertex* v : m.Vertices) {
      const TVector3f was = before[i++];
      EXPECT_TRUE(v->X == was.X && v->Y == was.Y && v->Z == was.Z) << "nothing moves";
    }
  }
}

TEST(AddRemoveMaterial, SplittingAndAPatchAsLargeAsAFineScan) {
  {
    SCOPED_TRACE("split long sides of the patch");
    TSysModel m;
    AddRemoveMaterialComponentAMakePlate(m);
    const int32_t facets = m.Facets.Count;
    TivAddRemoveMaterialComponentA a;
    a.OModel = &m;
    a.Radius = 1;
    a.MaxEdgeLength = 0.3f;  // the diagonals (0.35) split, the sides (0.25) not
    a.Center = kCentre;
    a.StartFacet = FacetWithCorner(m, kCentre);
    ASSERT_EQ(a.Execute(), 0) << a.MessageText;
    EXPECT_GT(m.Facets.Count, facets);
    // Twice the radius away the plate must still be flat, whatever was split in between.
    for (TSysFacet* f : m.Facets)
      if (VectorDistance3f(f->Vertex[0]->Position(), kCentre) > 2) {
        EXPECT_LT(f->Vertex[0]->Z, 1e-6f);
      }
  }
  {
    SCOPED_TRACE("smoothed, slivers repaired: the peak is rounded, the rest stays");
    TSysModel m;
    AddRemoveMaterialComponentAMakePlate(m);
    TivAddRemoveMaterialComponentA a;
    a.OModel = &m;
    a.Amplitude = 0.5f;
    a.Radius = 2;
    a.Smooth = true;
    a.RemoveSlivers = true;
    a.Center = kCentre;
    a.StartFacet = FacetWithCorner(m, kCentre);
    ASSERT_EQ(a.Execute(), 0) << a.MessageText;
    for (TSysVertex* v : m.Vertices) {
      // Measured in the plane with Z dropped: the peak itself has risen, so its full distance from
      // the centre would no longer be 0.
      const float d = VectorDistance3f({v->X, v->Y, 0}, kCentre);
      if (d == 0) {
        EXPECT_GT(v->Z, 0.3f);
        EXPECT_LT(v->Z, 0.49f) << "smoothing lowers the peak";
      }
      // The margin of 0.3 beyond the radius is a little more than one grid step. Past it the
      // heights must be exactly 0, not merely close.
      if (d > 2.3f) {
        EXPECT_EQ(v->Z, 0);
      }
    }
  }
  {
    SCOPED_TRACE("the whole of a 300 x 300 grid");
    TSysModel m;
    AddRemoveMaterialComponentAMakePlate(m, 301, 0.02f);
    TivAddRemoveMaterialComponentA a;
    a.OModel = &m;
    a.Radius = 100;
    a.SplitTriangles = false;
    a.Center = {3, 3, 0};
    // The first facet of the list, not one picked at Center: the patch has to spread from there
    // over the entire plate.
    a.StartFacet = m.Facets.First;
    ASSERT_EQ(a.Execute(), 0) << a.MessageText;
    // The farthest corner is 4.24 from the centre, where a bell of radius 100 still has 99% of its
    // height. A patch that stopped early would leave vertices at 0.
    for (TSysVertex* v : m.Vertices) ASSERT_GT(v->Z, 0.09f);
  }
}

TEST(AddRemoveMaterial, InputIsCopiedAndNoOutputFails) {
  TSysModel in, out;
  AddRemoveMaterialComponentAMakePlate(in);
  TivAddRemoveMaterialComponentA a;
  a.IModel = &in;
  EXPECT_EQ(a.Execute(), -1);
  EXPECT_EQ(a.MessageText, "OModel = nil");
  EXPECT_EQ(a.ErrorState, 1);
  // The same object runs again after its failure, so ErrorState has to return to 0. Without a
  // start facet the run succeeds and the output simply holds the input's facets.
  a.OModel = &out;
  a.StartFacet = nullptr;
  EXPECT_EQ(a.Execute(), 0) << a.MessageText;
  EXPECT_EQ(a.ErrorState, 0);
  EXPECT_EQ(out.Facets.Count, in.Facets.Count);
}

TEST(ScaleComponent, FactorsOneAndTwo) {
  struct TCase {
    float Factor;
    TVector3f Centre;
  } cases[] = {{1, {0, 0, 0}}, {2, {0, 0, 0}}, {2, {1, 2, 3}}, {0.5f, {-1, 0, 4}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Factor);
    TSysModel in, out;
    AddRemoveMaterialComponentAMakePlate(in, 5, 1.5f);
    auto* s = new TSysSpline();
    in.Splines->Add(s);
    s->AddPoint({1, 1, 1});
    s->AddPoint({4, -2, 7});
    TirScaleComponentA scale;
    scale.IModel = &in;
    scale.OModel = &out;
    scale.ScaleFactor = c.Factor;
    scale.Center = c.Centre;
    ASSERT_EQ(scale.Execute(), 0) << scale.MessageText;
    // The centre is the fixed point. With factor 2 about (1, 2, 3) the point (4, -2, 7) goes to
    // (7, -6, 11). These inputs are all exact in float, hence the comparisons without tolerance.
    auto expected = [&](const TVector3f& p) {
      return VectorAdd3f(c.Centre, VectorScale3f(VectorSub3f(p, c.Centre), c.Factor));
    };
    // Walks the output in step with the input, which relies on the copy keeping the number and
    // order of the vertices.
    const TSysVertex* w = out.Vertices.First;
    for (const TSysVertex* v : in.Vertices) {
      const TVector3f e = expected(v->Position());
      EXPECT_TRUE(w->X == e.X && w->Y == e.Y && w->Z == e.Z);
      w = w->Next;
    }
    // Has to stop the test on a mismatch, since the first spline is dereferenced just below.
    ASSERT_EQ(out.Splines->SplineCount, 1);
    const TVector3f e = expected({4, -2, 7});
    const TSysVertex* last = out.Splines->FirstSpline->LastPoint;
    EXPECT_TRUE(last->X == e.X && last->Y == e.Y && last->Z == e.Z);
  }
}

}  // namespace
