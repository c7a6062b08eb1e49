// Rounding off the tip of a tube: the wall cut below the plane, the plateau
// (flat, or a tip plate read from a file and fitted to the section) and the
// loft between them; the settings' limits and what the component refuses.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/TempDir.h"
#include "tools/SolidChecks.h"
#include "tools/TubeFixtures.h"
#include "tools/voFilletComponentA.h"

namespace {

// A closed tube with a rounded tip: a sphere stretched to radius 5 across
// and 15 along z.
void FilletComponentAMakeTube(TSysModel& m) {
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
    FilletComponentAMakeTube(tube);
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
    FilletComponentAMakeTube(tube);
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
  FilletComponentAMakeTube(tube);
  Aim(f, tube);
  f.PlanePoint = {20, 0, 10};  // the ray starts outside and points away
  EXPECT_EQ(f.Execute(), -1);
  EXPECT_EQ(f.MessageText, "cannot locate local area");
}

namespace {

// A capsule-ended tube of radius 3 along -y, its tip at y = 3; the fillet's
// plane 2 below the tip's cap.
void FilletComponentAMakeCapsule(TSysModel& m) {
  tubefix::TTube t = tubefix::Straight(20, 3);
  t.Around = 32;
  t.Spacing = 0.6;
  tubefix::MakeTube(m, t);
}

void AimAtCapsule(TvoFilletComponentA& f, TSysModel& m) {
  f.OModel = &m;
  f.PlanePoint = {0, -2, 0};
  f.PlaneNormal = {0, 1, 0};
  // Off the mesh's rows of vertices, so that the ray meets a facet inside.
  f.LocalDirection = {1, 0, 0.05f};
}

// An ear-like shell: an oval canal (3.2 by 2.6) running 12 mm along -y
// from its tip, then bending towards +x and opening into a wide bowl.
void MakeEarShell(TSysModel& m) {
  tubefix::TTube t;
  t.Length = 34;
  t.Around = 40;
  t.Spacing = 0.6;
  t.Centre = [](double s) {
    if (s < 12) return TVector3f{0, float(-s), 0};
    const double a = (s - 12) / 25;  // a bend of radius 25
    return TVector3f{float(25 * (1 - std::cos(a))), float(-12 - 25 * std::sin(a)), 0};
  };
  const auto open = [](double s, double r, double wide) {
    return s < 18 ? r : r + (wide - r) * std::min(1.0, (s - 18) / 12);
  };
  t.RadiusA = [open](double s) { return open(s, 3.2, 9); };
  t.RadiusB = [open](double s) { return open(s, 2.6, 6); };
  t.FirstAxis = {1, 0, 0};
  tubefix::MakeTube(m, t);
}

// A tip plate: an open dome of radius 1 whose rim lies in the plate's X-Z
// plane, 0.3 high.
void MakeDome(TSysModel& dome) {
  meshfix::MakeSphere(dome, 2);
  for (TSysFacet* f : dome.Facets)
    if (f->Vertex[0]->Y < 0 || f->Vertex[1]->Y < 0 || f->Vertex[2]->Y < 0) dome.DeleteFacet(f, true);
  for (TSysVertex* v : dome.Vertices) v->SetPosition({v->X, 0.3f * v->Y, v->Z});
}

std::set<std::array<float, 3>> Positions(TSysModel& m) {
  std::set<std::array<float, 3>> p;
  for (TSysVertex* v : m.Vertices) p.insert({v->X, v->Y, v->Z});
  return p;
}

}  // namespace

TEST(FilletComponent, ACapsuleTipBecomesAClosedSolidAndTheWallBelowStays) {
  struct TCase {
    int version;
    // How far below the wall cut the loft may reach. The first loft stops at
    // the cut rim. The second grows its new band's selection by 3 rings
    // before decimating and refining it and by 3 more before smoothing (4
    // and 4 when optimised); the decimation moves the selection's outer
    // row and the smoothing pulls on the rows inside it, so wall rows
    // (0.59 apart) up to 4 (and 6) rings below the rim move: 1.79 (2.97).
    // Those rings are the fillet's own loft settings; without them only
    // the rim itself moves.
    float reach;
  };
  for (const TCase c : {TCase{0, 0.05f}, TCase{1, 2.0f}, TCase{2, 3.2f}}) {
    const int version = c.version;
    SCOPED_TRACE(version);
    TSysModel tube;
    FilletComponentAMakeCapsule(tube);
    std::vector<TVector3f> below;
    for (TSysVertex* v : tube.Vertices)
      if (v->Y < -2 - 1.5f - c.reach) below.push_back(v->Position());
    TvoFilletComponentA f;
    AimAtCapsule(f, tube);
    f.SetWallDistance(1.5f);
    f.SetMethodVersion(version);
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    EXPECT_EQ(f.MessageText, "");
    const auto after = Positions(tube);
    int moved = 0;
    float highest = -1e9f, lowest = 1e9f;
    for (const TVector3f& p : below)
      if (!after.contains({p.X, p.Y, p.Z})) {
        ++moved;
        highest = std::max(highest, p.Y);
        lowest = std::min(lowest, p.Y);
      }
    EXPECT_EQ(moved, 0) << "of " << below.size() << " between y " << lowest << " and " << highest;
    // The old cap is gone: nothing stands much above the plateau.
    float top = -1e9f;
    for (TSysVertex* v : tube.Vertices) top = std::max(top, v->Y);
    EXPECT_LT(top, -1.2f);
    solidfix::ExpectClosedSolid(tube, 1, "version " + std::to_string(version));
  }
}

TEST(FilletComponent, APlaneMeetingNoClosedSectionLeavesTheModel) {
  // An open fan: the wall is found, but the section through it is open.
  TSysModel fan;
  meshfix::MakeFan(fan, 8, /*closed=*/true);
  const auto before = Positions(fan);
  TvoFilletComponentA f;
  f.OModel = &fan;
  f.PlanePoint = {0.3f, 0.05f, 1};
  f.LocalDirection = {0, 0, -1};
  f.PlaneNormal = {1, 0, 0};
  EXPECT_EQ(f.Execute(), 0) << f.MessageText;
  EXPECT_EQ(fan.Facets.Count, 8);
  EXPECT_EQ(Positions(fan), before);
}

TEST(FilletComponent, AnUnusableTipPlateGivesTheFlatPlateau) {
  TTempDir dir;
  const std::string garbage = dir.File("garbage.stl"), empty = dir.File("empty.stl"), flat = dir.File("flat.stl");
  {
    std::ofstream(garbage) << "solid x\nfacet normal 0 0 1\nouter loop\nvertex 1 e\n";
    // A binary file of no facets: the header and a zero count.
    std::ofstream(empty, std::ios::binary) << std::string(80, 'x') << std::string(4, '\0');
    // A strip in the plate's Y-Z plane: no extent along X.
    TSysModel strip;
    strip.AddFacet(strip.AddVertex({0, 0, 0}), strip.AddVertex({0, 1, 0}), strip.AddVertex({0, 0, 1}));
    strip.SaveToSTLFile(flat, nullptr);
  }
  struct TCase {
    std::string file;
    bool automatic;
    std::string note;
  };
  for (const TCase& c : {TCase{garbage, false, "cannot load tip plate"}, TCase{empty, false, "tip plate is empty"},
                         TCase{flat, true, "tip plate has no extent across its plane"}}) {
    SCOPED_TRACE(c.note);
    TSysModel tube;
    FilletComponentAMakeCapsule(tube);
    TvoFilletComponentA f;
    AimAtCapsule(f, tube);
    f.TipPlate = c.file;
    f.AutomaticScaling = c.automatic;
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    EXPECT_EQ(f.MessageText.rfind(c.note, 0), 0u) << f.MessageText;
    EXPECT_TRUE(std::isfinite(f.ScaleAlong) && std::isfinite(f.ScaleAcross));
    solidfix::ExpectClosedSolid(tube, 1, c.note);
  }
}

TEST(FilletComponent, AMorphedTipPlateFollowsTheSection) {
  TSysModel dome;
  MakeDome(dome);
  TTempDir dir;
  const std::string plate = dir.File("dome.stl");
  dome.SaveToSTLFile(plate, nullptr);
  for (const bool morph : {false, true}) {
    SCOPED_TRACE(morph);
    TSysModel tube;
    FilletComponentAMakeCapsule(tube);
    TvoFilletComponentA f;
    AimAtCapsule(f, tube);
    f.TipPlate = plate;
    f.AutomaticScaling = true;
    f.Morph = morph;
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    EXPECT_EQ(f.MessageText, "");
    // Scaled from 2 across to the inset section's width, about 5.7.
    EXPECT_NEAR(f.ScaleAlong, 2.85, 0.3);
    EXPECT_NEAR(f.ScaleAcross, 2.85, 0.3);
    tube.BuildVertexFacetLinks(true);
    tube.FindBoundaries();
    EXPECT_EQ(tube.Boundaries.Count, 0);
    tube.Boundaries.Clear();
    meshopsfix::ExpectAdmeshClosed(tube);
  }
}

TEST(FilletComponent, AnEarShellsCanalIsRoundedOffByEachLoftAndPlate) {
  TSysModel dome;
  MakeDome(dome);
  TTempDir dir;
  const std::string plate = dir.File("plate.stl");
  dome.SaveToSTLFile(plate, nullptr);
  struct TCase {
    int version;
    bool plate, automatic, morph;
  };
  for (const TCase c : {TCase{0, false, false, false}, TCase{1, false, false, false}, TCase{2, false, false, false},
                        TCase{1, true, false, false}, TCase{1, true, true, false}, TCase{1, true, true, true},
                        TCase{0, true, true, true}, TCase{2, true, true, true}}) {
    const std::string what = "version " + std::to_string(c.version) + (c.plate ? " plate" : "") +
                             (c.automatic ? " scaled" : "") + (c.morph ? " morphed" : "");
    SCOPED_TRACE(what);
    TSysModel ear;
    MakeEarShell(ear);
    TvoFilletComponentA f;
    AimAtCapsule(f, ear);
    f.SetMethodVersion(c.version);
    if (c.plate) f.TipPlate = plate;
    f.ScaleAlong = 2;
    f.ScaleAcross = 2;
    f.AutomaticScaling = c.automatic;
    f.Morph = c.morph;
    if (f.Execute() != 0) {
      ADD_FAILURE() << f.MessageText;
      continue;
    }
    solidfix::ExpectClosedSolid(ear, 1, what);
  }
}

TEST(FilletComponent, TheInsetIsLimitedToHalfTheSectionsRadius) {
  // The loft takes a band off the plateau's rim, the same for each inset:
  // the flat top's width follows the inset until half the section's radius
  // of 3 is reached.
  std::vector<float> widest;
  for (const float plateau : {1.0f, 10.0f, 20.0f}) {
    SCOPED_TRACE(plateau);
    TSysModel tube;
    FilletComponentAMakeCapsule(tube);
    TvoFilletComponentA f;
    AimAtCapsule(f, tube);
    f.SetMethodVersion(0);
    f.SetPlateauDistance(plateau);
    ASSERT_EQ(f.Execute(), 0) << f.MessageText;
    float w = 0;
    for (TSysVertex* v : tube.Vertices)
      if (std::fabs(v->Y + 2) < 1e-4f) w = std::max(w, std::hypot(v->X, v->Z));
    widest.push_back(w);
  }
  EXPECT_NEAR(widest[0] - widest[1], 0.5, 0.1);
  EXPECT_NEAR(widest[1], widest[2], 1e-4);
}

TEST(FilletComponent, AFailedLoftPassesItsTextOnAndLeavesTheCutWithItsPlateau) {
  // Too few rows for either loft's surface: each refuses after the wall is
  // cut and the plateau put on, before it adds a facet.
  struct TCase {
    int version, subDivisions;
    std::string text;
  };
  for (const TCase& c :
       {TCase{0, 0, "SplinePointT must be at least 1"}, TCase{1, 1, "SplinePointT must be at least 2"}}) {
    SCOPED_TRACE(c.version);
    TSysModel input, output;
    FilletComponentAMakeCapsule(input);
    const auto original = Positions(input);
    const int32_t facets = input.Facets.Count;
    TvoFilletComponentA f;
    AimAtCapsule(f, output);
    f.IModel = &input;
    f.SetWallDistance(1.5f);
    f.SetMethodVersion(c.version);
    f.SetSubDivisions(c.subDivisions);
    ASSERT_EQ(f.Execute(), -1);
    EXPECT_EQ(f.MessageText, "Failed to rebuild loft: Unknown error. (" + c.text + ")");
    EXPECT_EQ(Positions(input), original);
    EXPECT_EQ(input.Facets.Count, facets);
    // The output holds the wall cut 1.5 below the plane and the flat plateau
    // at the plane, both rims open: nothing between them, nothing above.
    int wall = 0, plateau = 0, between = 0;
    for (TSysVertex* v : output.Vertices) {
      if (v->Y < -3.5f + 1e-3f)
        ++wall;
      else if (std::fabs(v->Y + 2) < 1e-4f)
        ++plateau;
      else
        ++between;
    }
    EXPECT_GT(wall, 0);
    EXPECT_GT(plateau, 0);
    EXPECT_EQ(between, 0);
    output.BuildVertexFacetLinks(true);
    output.FindBoundaries();
    EXPECT_EQ(output.Boundaries.Count, 2);
    output.Boundaries.Clear();
  }
}
