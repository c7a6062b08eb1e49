// Rounding off the tip of a tube: the wall cut below the plane, the plateau
// (flat, or a tip plate read from a file and fitted to the section) and the
// loft between them; the settings' limits and what the component refuses.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "tools/voFilletComponentA.h"

namespace {

// A closed tube with a rounded tip: a sphere stretched to radius 5 across
// and 15 along z.
void MakeTube(TSysModel& m) {
  meshfix::MakeSphere(m, 4);
  for (TSysVertex* v : m.Vertices) v->SetPosition({5 * v->X, 5 * v->Y, 15 * v->Z});
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// The fillet 10 along the tube, its wall searched along +x.
void Aim(TvoFilletComponentA& f, TSysModel& m) {
  f.OModel = &m;
  f.PlanePoint = {0, 0, 10};
  f.PlaneNormal = {0, 0, 1};
  f.LocalDirection = {1, 0, 0};
}

float HighestZ(TSysModel& m) {
  float h = -1e30f;
  for (TSysVertex* v : m.Vertices) h = std::max(h, v->Z);
  return h;
}

}  // namespace

TEST(FilletComponent, SettingsKeepTheirLimits) {
  TvoFilletComponentA f;
  f.SetWallDistance(0);
  f.SetPlateauDistance(-1);
  f.SetSubDivisions(-2);
  f.SetLoftEdgeLength(0);
  f.SetLoftOffset(-1);
  f.SetLoftMiddleOffset(-1);
  f.SetMethodVersion(5);
  EXPECT_EQ(f.GetWallDistance(), 10.0f);
  EXPECT_EQ(f.GetPlateauDistance(), 10.0f);
  EXPECT_EQ(f.GetSubDivisions(), 3);
  EXPECT_EQ(f.GetLoftEdgeLength(), 0.2f);
  EXPECT_EQ(f.GetLoftOffset(), 0.2f);
  EXPECT_EQ(f.GetLoftMiddleOffset(), 0.4f);
  EXPECT_EQ(f.GetMethodVersion(), 1);
  f.SetMethodVersion(0);
  EXPECT_EQ(f.GetMethodVersion(), 0);
}

TEST(FilletComponent, RoundsTheTipOffWithEitherLoft) {
  struct TCase {
    int version;
    float rise;  // how far the surface may stand above the plateau
  };
  // The optimised loft is drawn towards the reference, which carries the
  // wall on beyond the plane, so it bulges a little above the plateau.
  for (const TCase c : {TCase{1, 0.3f}, TCase{0, 0.3f}, TCase{2, 0.6f}}) {
    SCOPED_TRACE(c.version);
    TSysModel tube;
    MakeTube(tube);
    TvoFilletComponentA f;
    Aim(f, tube);
    f.SetMethodVersion(c.version);
    f.Extend = 1;
    f.TipPlate = "/nonexistent/plate.stl";  // a missing plate: the flat plateau
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    EXPECT_NEAR(f.SliceCentroid.Z, 11, 1e-3);
    // The old tip is gone: the plateau stands at the extension.
    EXPECT_NEAR(HighestZ(tube), 11, c.rise);
    tube.BuildVertexFacetLinks(true);
    tube.FindBoundaries();
    EXPECT_EQ(tube.Boundaries.Count, 0);
    tube.Boundaries.Clear();
    meshopsfix::ExpectAdmeshClosed(tube);
  }
}

TEST(FilletComponent, ATipPlateIsScaledToTheSection) {
  // A flat disc of radius 1 in the plate's XZ plane.
  TSysModel disc;
  meshfix::MakeSphere(disc, 2);
  for (TSysVertex* v : disc.Vertices) v->SetPosition({v->X, 0.1f * v->Y, v->Z});
  TTempDir dir;
  const std::string plate = dir.File("plate.stl");
  disc.SaveToSTLFile(plate, nullptr);
  for (const bool automatic : {false, true}) {
    SCOPED_TRACE(automatic);
    TSysModel tube;
    MakeTube(tube);
    TvoFilletComponentA f;
    Aim(f, tube);
    f.TipPlate = plate;
    f.ScaleAlong = 1.26f;
    f.ScaleAcross = 0.94f;
    f.AutomaticScaling = automatic;
    ASSERT_NE(f.Execute(), -1) << f.MessageText;
    if (!automatic) {
      EXPECT_FLOAT_EQ(f.ScaleAlong, 1.3f);
      EXPECT_FLOAT_EQ(f.ScaleAcross, 0.9f);
    } else {
      // The section is round (radius near 3.7), the plate 2 across.
      EXPECT_NEAR(f.ScaleAlong, f.ScaleAcross, 0.3);
      EXPECT_GT(f.ScaleAlong, 2.5f);
    }
  }
}

TEST(FilletComponent, Refusals) {
  TvoFilletComponentA f;
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "OModel = nil");
  TSysModel cloud;
  cloud.AddVertex({0, 0, 0});
  Aim(f, cloud);
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "cannot work on point clouds");
  TSysModel tube;
  MakeTube(tube);
  Aim(f, tube);
  f.PlanePoint = {20, 0, 10};  // the ray starts outside and points away
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "cannot locate local area");
}
