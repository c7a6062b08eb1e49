// Printer supports: the settings and their fall-backs, where strands stand
// (under every overhang, vertical, ending on the platform or the model, at
// the configured spacing), what the support mesh is made of, that it meets
// the model only at its tips (CGAL's exact test), and that admesh reads it.

#include "meshops/voGeneratePrinterSupportsComponentA.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "HoleFixtures.h"
#include "MeshopsFixtures.h"
#include "SupportFixtures.h"
#include "meshops/voGeneratePrinterSupportsRun.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Gauge.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

using supportfix::AddCube;
using supportfix::MakeMushroom;

constexpr int kStrandFacets = 6;

struct TGeneratePrinterSupportsComponentARun {
  TSysModel input, out;
  TvoGeneratePrinterSupportsComponentA c;
  int32_t Execute() {
    c.IModel = &input;
    c.OModel = &out;
    return c.Execute();
  }
  const std::vector<TvoPlacedStrand>& Strands() const { return c.GetPlacedStrands(); }
};

float XY(const TVector3f& a, const TVector3f& b) { return std::hypot(a.X - b.X, a.Y - b.Y); }

// The output's facets after the strands, in pairs: a foundation wall stands
// on the platform with two corners, a brace never touches it.
struct TQuads {
  std::vector<std::pair<TVector3f, TVector3f>> Walls, Braces;  // the two ends of each
};
TQuads SplitQuads(TGeneratePrinterSupportsComponentARun& r) {
  TQuads q;
  int i = 0;
  const int perStrand = r.c.GetThreeDimensionalInterfaces() ? kStrandFacets + 2 : kStrandFacets;
  const int first = perStrand * static_cast<int>(r.Strands().size());
  std::vector<TSysFacet*> tail;
  for (TSysFacet* f : r.out.Facets)
    if (i++ >= first) tail.push_back(f);
  for (size_t k = 0; k + 1 < tail.size(); k += 2) {
    TSysFacet* f = tail[k];
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position();
    (a.Z == 0 && b.Z == 0 ? q.Walls : q.Braces).emplace_back(a, b);
  }
  return q;
}

// The output without the strands' tip facets (the first and fourth facet of
// each strand) as an OFF file.
void WriteWithoutTips(TGeneratePrinterSupportsComponentARun& r, const std::string& file) {
  TSysModel shafts;
  int i = 0;
  const int strands = kStrandFacets * static_cast<int>(r.Strands().size());
  for (TSysFacet* f : r.out.Facets) {
    const int k = i++;
    if (k < strands && (k % kStrandFacets == 0 || k % kStrandFacets == 3)) continue;
    shafts.AddFacet(shafts.AddVertex(f->Vertex[0]->Position()), shafts.AddVertex(f->Vertex[1]->Position()),
                    shafts.AddVertex(f->Vertex[2]->Position()));
  }
  holefix::WriteOff(shafts, file);
}

std::string CgalSoupsMeet(TGeneratePrinterSupportsComponentARun& r) {
  TTempDir dir;
  const std::string a = dir.File("supports.off"), b = dir.File("model.off");
  WriteWithoutTips(r, a);
  holefix::WriteOff(r.input, b);
  return testsupport::RunCommand(std::string(testsupport::ToolPath("cgal_soups_meet")) + " '" + a + "' '" + b + "'");
}

// The working model's vertex at P exactly; nil when there is none.
TSysVertex* WorkVertexAt(TvoGeneratePrinterSupportsComponentA& c, const TVector3f& p) {
  for (TSysVertex* v : c.GetWorkModel().Vertices)
    if (v->X == p.X && v->Y == p.Y && v->Z == p.Z) return v;
  return nullptr;
}

bool HasDownwardFacet(const TSysVertex* v) {
  for (TSysFacet* f : FacetsOf(v))
    if (f->Normal.Z < 0) return true;
  return false;
}

TEST(PrinterSupportSettings, DefaultsAndFallBacks) {
  TvoGeneratePrinterSupportsComponentA c;
  EXPECT_EQ(c.GetSupportAngle(), 55);
  EXPECT_EQ(c.GetDiscardLowestPoints(), drReduced);
  EXPECT_TRUE(c.GetSplitLongEdges());
  EXPECT_TRUE(c.GetMergeFoundationParts());
  EXPECT_FLOAT_EQ(c.GetTopIntersectionExtra(), -0.05f);
  EXPECT_EQ(c.GetMaximumStrandHeight(), 9999);
  using TCase = std::tuple<const char*, void (TvoGeneratePrinterSupportsComponentA::*)(float),
                           float (TvoGeneratePrinterSupportsComponentA::*)() const, float, float>;
  using C = TvoGeneratePrinterSupportsComponentA;
  const TCase cases[] = {
      {"SupportAngle 120", &C::SetSupportAngle, &C::GetSupportAngle, 120, 55},
      {"SupportAngle -1", &C::SetSupportAngle, &C::GetSupportAngle, -1, 55},
      {"SupportAngle 90", &C::SetSupportAngle, &C::GetSupportAngle, 90, 90},
      {"FragileAngle 90", &C::SetFragileAngle, &C::GetFragileAngle, 90, 20},
      {"FragileAngle 0", &C::SetFragileAngle, &C::GetFragileAngle, 0, 20},
      {"MaxStrandBottomAngle 90", &C::SetMaxStrandBottomAngle, &C::GetMaxStrandBottomAngle, 90, 75},
      {"MaximumStrandHeight -1", &C::SetMaximumStrandHeight, &C::GetMaximumStrandHeight, -1, 9999},
      {"MaximumStrandHeight 10000", &C::SetMaximumStrandHeight, &C::GetMaximumStrandHeight, 10000, 9999},
      {"MinimumStrandHeight -1", &C::SetMinimumStrandHeight, &C::GetMinimumStrandHeight, -1, 0},
      {"StrandThickness 0", &C::SetStrandThickness, &C::GetStrandThickness, 0, 0.2f},
      {"StrandSpacing NaN", &C::SetStrandSpacing, &C::GetStrandSpacing, NAN, 2},
      {"ProjectionSteepness 91", &C::SetProjectionSteepness, &C::GetProjectionSteepness, 91, 45},
      {"TopTipPointLength -1", &C::SetTopTipPointLength, &C::GetTopTipPointLength, -1, 0},
      {"TopInterfaceIntersection -1 (plain)", &C::SetTopInterfaceIntersection, &C::GetTopInterfaceIntersection, -1, -1},
      {"AreaStrandSpacing 5", &C::SetAreaStrandSpacing, &C::GetAreaStrandSpacing, 5, 5},
  };
  for (const auto& [what, set, get, value, stored] : cases) {
    (c.*set)(value);
    EXPECT_FLOAT_EQ((c.*get)(), stored) << what;
  }
}

TEST(PrinterSupportSettings, PublishedUnderTheirNames) {
  const TClassInfo& info = TvoGeneratePrinterSupportsComponentA::StaticClassInfo();
  // The 35 settings after the inherited Selection.
  EXPECT_EQ(info.PropertyCount(), 36u);
  for (const char* name : {"SupportAngle", "DiscardLowestPoints", "MergeFoundationParts", "BottomTipPointLength",
                           "ThreeDimensionalInterfaces", "Selection"})
    EXPECT_NE(info.FindProperty(name), nullptr) << name;
  EXPECT_TRUE(TvoGeneratePrinterSupportsComponentA().CanExecute());
}

TEST(PrinterSupportSettings, AssignCopiesSettingsGaugeAndWorkingModel) {
  TvoGeneratePrinterSupportsComponentA a, b;
  TGauge gauge;
  a.SetProgressBar(&gauge);
  a.SetStrandSpacing(1.25f);
  a.SetDiscardLowestPoints(drNone);
  a.SetAdaptiveFoundationHeight(true);
  AddCube(a.GetWorkModel(), 0, 0, 1);
  b.Assign(a);
  EXPECT_EQ(b.GetStrandSpacing(), 1.25f);
  EXPECT_EQ(b.GetDiscardLowestPoints(), drNone);
  EXPECT_TRUE(b.GetAdaptiveFoundationHeight());
  EXPECT_EQ(b.ProgressGauge, &gauge);
  EXPECT_EQ(b.GetWorkModel().Facets.Count, a.GetWorkModel().Facets.Count);
}

TEST(PrinterSupports, WithoutOutputModelFails) {
  TvoGeneratePrinterSupportsComponentA c;
  EXPECT_EQ(c.Execute(), -1);
  EXPECT_EQ(c.MessageText, "output model is nil");
}

TEST(PrinterSupports, NothingFacingDownGetsNoStrand) {
  // An open bowl seen from above: every facet faces up, the rim climbs.
  TGeneratePrinterSupportsComponentARun r;
  supportfix::AddLathe(r.input, {{0, 5}, {3, 5.5f}, {5, 7}, {6, 9}}, 24, 0, 0, 1.0f, /*inward=*/true);
  for (TSysFacet* f : r.input.Facets) ASSERT_GT(f->Normal.Z, 0);
  ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
  EXPECT_TRUE(r.Strands().empty());
  EXPECT_EQ(r.out.Facets.Count, 0);
  EXPECT_EQ(r.out.Vertices.Count, 0);
  EXPECT_EQ(r.out.Color, 0xF0CAA6u);
  EXPECT_EQ(r.c.GetRegionCount(), 0);
}

// Models floating 10 mm above the platform, run once with the default
// settings: the mushroom (a flat foot, a sloping cap with sharp borders) and
// a ball (one smooth overhang).
enum class TShape { Mushroom, Ball };

TGeneratePrinterSupportsComponentARun& FloatingRun(TShape shape) {
  static std::map<TShape, std::unique_ptr<TGeneratePrinterSupportsComponentARun>> runs;
  std::unique_ptr<TGeneratePrinterSupportsComponentARun>& r = runs[shape];
  if (!r) {
    r = std::make_unique<TGeneratePrinterSupportsComponentARun>();
    if (shape == TShape::Mushroom) {
      MakeMushroom(r->input);
    } else {
      std::vector<std::pair<float, float>> profile;
      for (int k = 0; k <= 16; ++k) {
        const float a = 3.14159265f * (k / 16.0f - 0.5f);
        profile.emplace_back(k == 0 || k == 16 ? 0 : 5 * std::cos(a), 15 + 5 * std::sin(a));
      }
      supportfix::AddLathe(r->input, profile, 32);
    }
    EXPECT_GT(supportfix::SignedVolume(r->input), 0);
    TGauge gauge;
    r->c.SetProgressBar(&gauge);
    EXPECT_EQ(r->Execute(), 0) << r->c.MessageText;
    EXPECT_EQ(gauge.GetProgress(), 100);
    r->c.SetProgressBar(nullptr);
  }
  return *r;
}

class FloatingSupports : public ::testing::TestWithParam<TShape> {
 protected:
  TGeneratePrinterSupportsComponentARun& Run() { return FloatingRun(GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Shapes, FloatingSupports, ::testing::Values(TShape::Mushroom, TShape::Ball),
                         [](const auto& info) { return info.param == TShape::Mushroom ? "Mushroom" : "Ball"; });

TEST_P(FloatingSupports, StrandsAreVerticalFromAnUndersideVertexToPlatformOrModel) {
  TGeneratePrinterSupportsComponentARun& r = Run();
  ASSERT_FALSE(r.Strands().empty());
  // The stem's foot and the cap's underside are the mushroom's two overhang
  // regions, the ball has one.
  EXPECT_EQ(r.c.GetRegionCount(), GetParam() == TShape::Mushroom ? 2 : 1);
  for (const TvoPlacedStrand& s : r.Strands()) {
    EXPECT_EQ(s.Top.X, s.End.X);
    EXPECT_EQ(s.Top.Y, s.End.Y);
    const TSysVertex* v = WorkVertexAt(r.c, s.Top);
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(HasDownwardFacet(v)) << s.Top.X << ' ' << s.Top.Y << ' ' << s.Top.Z;
    // Nothing lies below the mushroom: every strand reaches the platform.
    EXPECT_FALSE(s.OnModel);
    EXPECT_EQ(s.End.Z, 0);
    EXPECT_LT(s.End.Z, s.Top.Z);
    EXPECT_EQ(v->LinkTarget, nullptr) << "a vertex still points at a strand after the run";
  }
}

TEST_P(FloatingSupports, EveryOverhangRegionIsCarriedAtTheSpacing) {
  TGeneratePrinterSupportsComponentARun& r = Run();
  // Every facet facing down within the support angle has a strand top within
  // the area spacing plus the longest side of the refined mesh.
  const float reach = r.c.GetAreaStrandSpacing() + 2.0f;
  const float limit = -std::cos(r.c.GetSupportAngle() * 3.14159265f / 180);
  int overhangs = 0;
  for (TSysFacet* f : r.c.GetWorkModel().Facets) {
    if (!(f->Normal.Z < limit)) continue;
    ++overhangs;
    const TVector3f c = VectorScale3f(
        VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()),
        1.0f / 3);
    bool near = false;
    for (const TvoPlacedStrand& s : r.Strands()) near = near || VectorDistance3f(s.Top, c) <= reach;
    EXPECT_TRUE(near) << "no strand under the overhang at " << c.X << ' ' << c.Y << ' ' << c.Z;
  }
  EXPECT_GT(overhangs, 50);
  if (GetParam() == TShape::Mushroom) {
    // Both the foot (z = 10) and the cap (z = 15 up to 16.5) carry strands.
    int foot = 0, cap = 0;
    for (const TvoPlacedStrand& s : r.Strands()) (s.Top.Z < 12 ? foot : cap)++;
    EXPECT_GT(foot, 0);
    EXPECT_GT(cap, 4);
  }
}

TEST_P(FloatingSupports, LaterPassesKeepTheMinimumSpacing) {
  TGeneratePrinterSupportsComponentARun& r = Run();
  const auto& s = r.Strands();
  for (size_t i = 0; i < s.size(); ++i)
    for (size_t j = i + 1; j < s.size(); ++j) {
      if (s[i].Pass < 2 && s[j].Pass < 2) continue;
      const bool overlap = s[i].Top.Z > s[j].End.Z && s[j].Top.Z > s[i].End.Z;
      if (overlap) {
        EXPECT_GT(XY(s[i].Top, s[j].Top), r.c.GetMinStrandSpacing()) << "passes " << s[i].Pass << ' ' << s[j].Pass;
      }
    }
}

TEST_P(FloatingSupports, MeshIsStrandsWallsAndShortBraces) {
  TGeneratePrinterSupportsComponentARun& r = Run();
  const TQuads q = SplitQuads(r);
  EXPECT_EQ(r.out.Facets.Count,
            kStrandFacets * static_cast<int>(r.Strands().size()) + 2 * int(q.Walls.size() + q.Braces.size()));
  EXPECT_EQ(static_cast<int>(q.Braces.size()), r.c.GetBraceCount());
  EXPECT_GT(q.Walls.size(), 0u);
  EXPECT_GT(q.Braces.size(), 0u);
  // A brace runs between two strands closer than the layer height over the
  // tangent of the steepness (3.5 with the defaults).
  for (const auto& [a, b] : q.Braces) EXPECT_LT(XY(a, b), 3.5f);
  EXPECT_EQ(r.out.Color, 0xF0CAA6u);
  EXPECT_TRUE(r.out.DisplayFlags & 8);
}

TEST_P(FloatingSupports, SupportsMeetTheModelOnlyAtTheirTips) {
  if (!*testsupport::ToolPath("cgal_soups_meet")) GTEST_SKIP() << "CGAL reference not built";
  EXPECT_EQ(CgalSoupsMeet(Run()), "0\n");
}

TEST_P(FloatingSupports, AdmeshReadsTheFacetsTheRunMade) {
  const std::string report = meshopsfix::AdmeshReport(Run().out);
  if (report.empty()) GTEST_SKIP() << "admesh missing";
  EXPECT_EQ(testsupport::AdmeshFigure(report, "Number of facets", false), Run().out.Facets.Count) << report;
}

TEST(PrinterSupports, AnOpenRimWhereTheSurfaceClimbsIsCarriedAtTheStrandSpacing) {
  // A bell of radius 5, open below and closed on top, tipped 20 degrees
  // about y and lifted: nothing faces down within the support angle and one
  // rim point is lowest, so the rest of the rim has only its loop's strands.
  TGeneratePrinterSupportsComponentARun r;
  supportfix::AddLathe(r.input, {{5, 0}, {5, 4}, {0, 4}}, 32);
  const float tilt = 20 * 3.14159265f / 180;
  for (TSysVertex* v : r.input.Vertices) {
    const TVector3f p = v->Position();
    v->SetPosition(
        {p.X * std::cos(tilt) + p.Z * std::sin(tilt), p.Y, -p.X * std::sin(tilt) + p.Z * std::cos(tilt) + 10});
  }
  r.input.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
  EXPECT_EQ(r.c.GetRegionCount(), 0);
  // The rim lies in the tipped plane through the lifted origin.
  const TVector3f rimNormal{std::sin(tilt), 0, std::cos(tilt)}, rimPoint{0, 0, 10};
  const auto onRim = [&](const TVector3f& p) {
    return std::abs(VectorDot3f(VectorSub3f(p, rimPoint), rimNormal)) < 1e-4f;
  };
  std::vector<TVector3f> loopTops;
  for (const TvoPlacedStrand& s : r.Strands()) {
    EXPECT_TRUE(onRim(s.Top)) << "pass " << s.Pass << " at " << s.Top.X << ' ' << s.Top.Y << ' ' << s.Top.Z;
    EXPECT_EQ(s.End.Z, 0) << "on the platform";
    if (s.Pass == 3) loopTops.push_back(s.Top);
  }
  ASSERT_GE(loopTops.size(), 8u);
  // Along the loop each strand stands more than the spacing from the last.
  for (size_t i = 1; i < loopTops.size(); ++i)
    EXPECT_GT(XY(loopTops[i], loopTops[i - 1]), r.c.GetStrandSpacing()) << "strand " << i;
  // No stretch of the rim is left out: every rim point of the worked model
  // is within the spacing and an edge of a strand.
  for (TSysVertex* v : r.c.GetWorkModel().Vertices) {
    if (!onRim(v->Position())) continue;
    float nearest = 1e30f;
    for (const TvoPlacedStrand& s : r.Strands()) nearest = std::min(nearest, XY(s.Top, v->Position()));
    EXPECT_LT(nearest, r.c.GetStrandSpacing() + 1.0f) << "rim point " << v->X << ' ' << v->Y << ' ' << v->Z;
  }
}

// A blade lying along y at height Lift: its cross-section has the sharp
// edge (0, Lift) at the bottom, a side falling to it from (-3, Lift + 1)
// and a side rising from it to (-3, Lift + 1.2), so the edge's points touch
// an overhang and a facet facing up. Vertices every 1 along y.
void AddBlade(TSysModel& m, float lift, int length = 10) {
  const std::array<std::pair<float, float>, 3> corners{{{0, lift}, {-3, lift + 1}, {-3, lift + 1.2f}}};
  std::vector<std::array<TSysVertex*, 3>> rows;
  for (int y = 0; y <= length; ++y) {
    std::array<TSysVertex*, 3> row{};
    for (int k = 0; k < 3; ++k)
      row[size_t(k)] = m.AddVertex({corners[size_t(k)].first, float(y), corners[size_t(k)].second});
    rows.push_back(row);
  }
  // Outwards: away from the section's centre at the facet's y.
  const auto facet = [&m, lift](TSysVertex* a, TSysVertex* b, TSysVertex* c) {
    const TVector3f n =
        VectorCross3f(VectorSub3f(b->Position(), a->Position()), VectorSub3f(c->Position(), a->Position()));
    const TVector3f mid =
        VectorScale3f(VectorAdd3f(VectorAdd3f(a->Position(), b->Position()), c->Position()), 1.0f / 3);
    const TVector3f centre{-2, mid.Y, lift + 2.2f / 3};
    if (VectorDot3f(n, VectorSub3f(mid, centre)) > 0)
      m.AddFacet(a, b, c);
    else
      m.AddFacet(a, c, b);
  };
  for (size_t y = 0; y + 1 < rows.size(); ++y)
    for (size_t k = 0; k < 3; ++k) {
      TSysVertex *a = rows[y][k], *b = rows[y][(k + 1) % 3], *c = rows[y + 1][(k + 1) % 3], *d = rows[y + 1][k];
      facet(a, b, c);
      facet(a, c, d);
    }
  // The end caps face out along y.
  for (const auto& [row, out] : {std::pair{rows.front(), -1.0f}, std::pair{rows.back(), 1.0f}}) {
    const TVector3f n = VectorCross3f(VectorSub3f(row[1]->Position(), row[0]->Position()),
                                      VectorSub3f(row[2]->Position(), row[0]->Position()));
    if (n.Y * out > 0)
      m.AddFacet(row[0], row[1], row[2]);
    else
      m.AddFacet(row[0], row[2], row[1]);
  }
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

TEST(PrinterSupports, SharpLowestPointsAreCarriedByThemselvesAFlatOrANeighbour) {
  // A sharp lowest point: the tip of a cone, which carries its own strand;
  // the border of a box's flat bottom, which the flat carries; the edge of
  // a blade, whose points hand their strands to a neighbour on the edge
  // below the overhang. Without the lowest points' discarding, each of
  // them carries its own.
  enum class TShape { Cone, Box, Blade };
  struct TCase {
    TShape shape;
    TvoDiscardRules rule;
  };
  for (const TCase c : {TCase{TShape::Cone, drReduced}, TCase{TShape::Box, drReduced}, TCase{TShape::Box, drIfToClose},
                        TCase{TShape::Blade, drReduced}, TCase{TShape::Blade, drIfToClose}}) {
    SCOPED_TRACE(std::to_string(int(c.shape)) + " " + std::to_string(int(c.rule)));
    TGeneratePrinterSupportsComponentARun r;
    if (c.shape == TShape::Cone)
      supportfix::AddLathe(r.input, {{0, 10}, {3, 14}, {0, 14}}, 32);
    else if (c.shape == TShape::Box)
      AddCube(r.input, 0, 0, 10, 6);
    else
      AddBlade(r.input, 10);
    ASSERT_GT(supportfix::SignedVolume(r.input), 0);
    r.c.SetDiscardLowestPoints(c.rule);
    ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
    std::map<std::tuple<float, float, float>, int> tops;
    for (const TvoPlacedStrand& s : r.Strands()) tops[{s.Top.X, s.Top.Y, s.Top.Z}] = s.Pass;
    const auto carried = [&tops](const TSysVertex* v) { return tops.count({v->X, v->Y, v->Z}) > 0; };
    if (c.shape == TShape::Cone) {
      const auto tip = tops.find({0, 0, 10});
      ASSERT_NE(tip, tops.end());
      EXPECT_EQ(tip->second, 1);
      continue;
    }
    if (c.shape == TShape::Box) {
      int border = 0, borderCarried = 0, inner = 0;
      for (TSysVertex* v : r.c.GetWorkModel().Vertices) {
        if (v->Z != 10) continue;
        const bool onBorder = std::abs(std::abs(v->X) - 3) < 1e-4f || std::abs(std::abs(v->Y) - 3) < 1e-4f;
        border += onBorder;
        borderCarried += onBorder && carried(v);
        inner += !onBorder && carried(v);
      }
      ASSERT_GT(border, 8);
      EXPECT_GT(inner, 0);
      if (c.rule == drReduced)
        EXPECT_EQ(borderCarried, 0);
      else
        EXPECT_GT(borderCarried, 0);
      continue;
    }
    // The edge's points in order along y: whether each has a strand.
    std::map<float, bool> byY;
    for (TSysVertex* v : r.c.GetWorkModel().Vertices)
      if (std::abs(v->X) < 1e-5f && std::abs(v->Z - 10) < 1e-5f) byY[v->Y] = carried(v);
    const std::vector<std::pair<float, bool>> edge(byY.begin(), byY.end());
    ASSERT_GE(edge.size(), 6u);
    int handed = 0;
    for (size_t i = 0; i < edge.size(); ++i) {
      if (edge[i].second) continue;
      ++handed;
      EXPECT_TRUE((i > 0 && edge[i - 1].second) || (i + 1 < edge.size() && edge[i + 1].second))
          << "the point at y " << edge[i].first << " has no strand and no neighbour with one";
    }
    if (c.rule == drReduced)
      EXPECT_GT(handed, 2);
    else
      EXPECT_EQ(handed, 0);
  }
}

TEST(PrinterSupports, StrandOverAnotherPartEndsOnTheModel) {
  // A mushroom over a low block under one side of its cap.
  TGeneratePrinterSupportsComponentARun r;
  MakeMushroom(r.input);
  supportfix::AddLathe(r.input, {{0, 0}, {2.5f, 0}, {2.5f, 4}, {0, 4}}, 24, 4.5f, 0);
  ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
  int onModel = 0;
  for (const TvoPlacedStrand& s : r.Strands()) {
    EXPECT_EQ(s.Top.X, s.End.X);
    EXPECT_EQ(s.Top.Y, s.End.Y);
    if (s.OnModel) {
      ++onModel;
      EXPECT_NEAR(s.End.Z, 4, 1e-4) << "lands on the block's top";
    } else {
      EXPECT_EQ(s.End.Z, 0);
    }
  }
  EXPECT_GT(onModel, 0);
  if (*testsupport::ToolPath("cgal_soups_meet")) {
    EXPECT_EQ(CgalSoupsMeet(r), "0\n");
  }
}

TEST(PrinterSupports, LowestPointsAllCarriedWithoutDiscarding) {
  TGeneratePrinterSupportsComponentARun r;
  MakeMushroom(r.input);
  r.c.SetDiscardLowestPoints(drNone);
  ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
  std::map<std::tuple<float, float, float>, int> tops;
  for (const TvoPlacedStrand& s : r.Strands()) tops[{s.Top.X, s.Top.Y, s.Top.Z}] = s.Pass;
  int lowest = 0;
  for (TSysVertex* v : r.c.GetWorkModel().Vertices) {
    bool isLowest = HasDownwardFacet(v);
    for (TSysFacet* f : FacetsOf(v))
      for (TSysVertex* c : f->Vertex) isLowest = isLowest && !(c->Z < v->Z - 1e-6f);
    if (!isLowest) continue;
    ++lowest;
    const auto it = tops.find({v->X, v->Y, v->Z});
    ASSERT_NE(it, tops.end()) << "no strand under the lowest point " << v->X << ' ' << v->Y << ' ' << v->Z;
    EXPECT_EQ(it->second, 1);
  }
  EXPECT_GT(lowest, 20);
}

TEST(PrinterSupports, EnclosedCavityOnlyWithSupportInside) {
  for (bool inside : {false, true}) {
    // A ball of radius 6 with a cavity of radius 3 about (0, 0, 10).
    TGeneratePrinterSupportsComponentARun r;
    supportfix::AddLathe(r.input, {{0, 4}, {3, 4.8f}, {5.2f, 7}, {6, 10}, {5.2f, 13}, {3, 15.2f}, {0, 16}}, 24);
    supportfix::AddLathe(r.input, {{0, 7}, {1.5f, 7.4f}, {2.6f, 8.5f}, {3, 10}, {2.6f, 11.5f}, {1.5f, 12.6f}, {0, 13}},
                         16, 0, 0, 1.0f, /*inward=*/true);
    r.c.SetSupportInside(inside);
    ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
    int inCavity = 0;
    for (const TvoPlacedStrand& s : r.Strands())
      if (VectorLength3f(VectorSub3f(s.Top, {0, 0, 10})) < 3.5f) ++inCavity;
    if (inside)
      EXPECT_GT(inCavity, 0);
    else
      EXPECT_EQ(inCavity, 0);
    EXPECT_FALSE(r.Strands().empty()) << "the outer underside is carried either way";
  }
}

// One cube per centre at height 5: each gets one strand under its bottom
// centre (the flat's middle, its sharp corners giving way to it).
void AddCubes(TGeneratePrinterSupportsComponentARun& r, const std::vector<std::pair<float, float>>& centres) {
  for (const auto& [x, y] : centres) AddCube(r.input, x, y, 5);
}

TEST(PrinterSupports, BracesOnlyBetweenCloseStrands) {
  for (float d : {3.0f, 4.0f}) {
    TGeneratePrinterSupportsComponentARun r;
    AddCubes(r, {{0, 0}, {d, 0}});
    ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
    ASSERT_EQ(r.Strands().size(), 2u) << d;
    for (const TvoPlacedStrand& s : r.Strands()) EXPECT_EQ(s.End.Z, 0);
    const TQuads q = SplitQuads(r);
    EXPECT_EQ(q.Walls.size(), 1u) << d;
    // Height 5 gives one layer centred in the common span, two diagonals.
    EXPECT_EQ(q.Braces.size(), d < 3.5f ? 2u : 0u) << d;
    EXPECT_EQ(r.c.GetLinkCount(), 1);
  }
}

TEST(PrinterSupports, LowSpanGetsNoBrace) {
  // Strands 4 mm long leave less than a layer height between the interfaces.
  TGeneratePrinterSupportsComponentARun r;
  for (float x : {0.0f, 2.0f}) AddCube(r.input, x, 0, 4);
  ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
  ASSERT_EQ(r.Strands().size(), 2u);
  EXPECT_EQ(r.c.GetBraceCount(), 0);
}

TEST(PrinterSupports, FoundationBaseInterfacesEndFlatOnThePlatform) {
  for (bool flat : {false, true}) {
    TGeneratePrinterSupportsComponentARun r;
    AddCubes(r, {{0, 0}});
    r.c.SetFoundationBaseInterfaces(flat);
    ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
    ASSERT_EQ(r.Strands().size(), 1u);
    // Corners 3, 4 and 5 of the X strip: the shaft's foot and the tip point.
    std::vector<TSysVertex*> v;
    for (TSysVertex* x : r.out.Vertices) v.push_back(x);
    ASSERT_EQ(v.size(), 10u);
    EXPECT_EQ(v[4]->Z, 0);
    EXPECT_FLOAT_EQ(v[3]->Z, flat ? 0 : r.c.GetInterfaceHeight());
    EXPECT_FLOAT_EQ(v[5]->Z, flat ? 0 : r.c.GetInterfaceHeight());
  }
}

TEST(PrinterSupports, TopTipReachesIntoALowestPointByItsSetting) {
  // The cube's bottom centre is a lowest point on a flat underside: without
  // constant tip lengths the tip reaches LowestPointsIntersection into it;
  // with them a flat underside's slope leaves the tip at the vertex.
  const std::tuple<bool, float, float> cases[] = {{false, 0.05f, 5.05f}, {false, 0.2f, 5.2f}, {true, 0.05f, 5}};
  for (const auto& [constant, reach, tipZ] : cases) {
    TGeneratePrinterSupportsComponentARun r;
    AddCubes(r, {{0, 0}});
    r.c.SetConstantTipPointLength(constant);
    r.c.SetLowestPointsIntersection(reach);
    ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
    ASSERT_EQ(r.Strands().size(), 1u);
    std::vector<TSysVertex*> v;
    for (TSysVertex* x : r.out.Vertices) v.push_back(x);
    ASSERT_EQ(v.size(), 10u);
    EXPECT_FLOAT_EQ(v[1]->Z, tipZ) << constant << ' ' << reach;
    EXPECT_FLOAT_EQ(v[0]->Z, tipZ - r.c.GetInterfaceHeight()) << "the shaft starts an interface height lower";
  }
}

TEST(PrinterSupports, OnlyTheLowestAreaGetsBorderAndAreaStrands) {
  // The mushroom's foot (z = 10) is its lowest region; the cap's underside
  // has no lowest point, so it is left without strands.
  TGeneratePrinterSupportsComponentARun r;
  MakeMushroom(r.input);
  r.c.SetOnlySupportLowestArea(true);
  ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
  ASSERT_FALSE(r.Strands().empty());
  for (const TvoPlacedStrand& s : r.Strands()) EXPECT_LT(s.Top.Z, 12) << "pass " << s.Pass;
}

TEST(PrinterSupports, WallHeightAndTipFacetsFollowTheirSettings) {
  // Two cubes 3 apart at height 5: one wall between their strands' feet, its
  // top FoundationHeight above the platform or, adaptive, below the tops.
  struct TCase {
    bool adaptive, threeD;
    float wallTop;
    int perStrand;
  };
  for (const TCase& k : {TCase{false, false, 1.5f, 6}, TCase{true, false, 3.5f, 6}, TCase{false, true, 1.5f, 8}}) {
    TGeneratePrinterSupportsComponentARun r;
    AddCubes(r, {{0, 0}, {3, 0}});
    r.c.SetAdaptiveFoundationHeight(k.adaptive);
    r.c.SetThreeDimensionalInterfaces(k.threeD);
    ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
    ASSERT_EQ(r.Strands().size(), 2u);
    const TQuads q = SplitQuads(r);
    ASSERT_EQ(q.Walls.size(), 1u);
    EXPECT_EQ(r.out.Facets.Count, 2 * k.perStrand + 2 * int(q.Walls.size() + q.Braces.size()));
    // The wall's facets follow the strands': its corners are the two feet
    // and the two tops.
    int i = 0;
    for (TSysFacet* f : r.out.Facets)
      if (i++ == 2 * k.perStrand) {
        EXPECT_FLOAT_EQ(f->Vertex[2]->Z, k.wallTop) << k.adaptive << k.threeD;
      }
  }
}

TEST(PrinterSupports, AdaptiveWallGoesDownUnderTheModelAndStaysLevel) {
  // Cubes at x = 0 and 3 (bottoms at 5) and a smaller one between them
  // whose bottom is at 3: the wall between the outer two, at 3.5, would cut
  // through it and goes down in steps of 0.25 until it passes below.
  TGeneratePrinterSupportsComponentARun r;
  AddCubes(r, {{0, 0}, {3, 0}});
  AddCube(r.input, 1.5f, 0, 3, 0.8f);
  r.c.SetAdaptiveFoundationHeight(true);
  ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
  ASSERT_EQ(r.Strands().size(), 3u);
  std::vector<TSysFacet*> facets;
  for (TSysFacet* f : r.out.Facets) facets.push_back(f);
  int outer = 0;
  for (size_t k = size_t(kStrandFacets) * 3; k + 1 < facets.size(); k += 2) {
    // (E_A, E_B, T_A) and (E_B, T_B, T_A)
    const TVector3f ea = facets[k]->Vertex[0]->Position(), eb = facets[k]->Vertex[1]->Position();
    if (!(ea.Z == 0 && eb.Z == 0) || std::fabs(XY(ea, eb) - 3) > 1e-4f) continue;
    ++outer;
    const float ta = facets[k]->Vertex[2]->Z, tb = facets[k + 1]->Vertex[1]->Z;
    EXPECT_FLOAT_EQ(ta, tb) << "the wall's top stays level";
    EXPECT_LE(ta, 3.0f);
    EXPECT_GE(ta, 2.75f);
  }
  EXPECT_EQ(outer, 1);
}

TEST(PrinterSupports, FoundationPartsMergedOnlyWhenAsked) {
  // Two groups of three strands, 20 mm apart: each strand's two nearest are
  // in its own group.
  for (bool merge : {false, true}) {
    TGeneratePrinterSupportsComponentARun r;
    AddCubes(r, {{0, 0}, {2, 0}, {1, 1.7f}, {20, 0}, {22, 0}, {21, 1.7f}});
    r.c.SetMergeFoundationParts(merge);
    ASSERT_EQ(r.Execute(), 0) << r.c.MessageText;
    ASSERT_EQ(r.Strands().size(), 6u);
    const TQuads q = SplitQuads(r);
    int across = 0;
    for (const auto& [a, b] : q.Walls) across += XY(a, b) > 10;
    EXPECT_EQ(across, merge ? 1 : 0);
    EXPECT_EQ(q.Walls.size(), merge ? 7u : 6u);
  }
}

// The joining rule read literally: at each step every part not yet in is
// measured against every strand of part 0's links so far, and the strictly
// shortest bridge of the earliest part wins.
std::vector<TvoLinkEnds> BridgesByTheRule(const std::vector<TVector3f>& xy,
                                          const std::vector<std::vector<TvoLinkEnds>>& parts) {
  std::vector<TvoLinkEnds> grown = parts.empty() ? std::vector<TvoLinkEnds>{} : parts[0];
  std::vector<bool> in(parts.size(), false);
  std::vector<TvoLinkEnds> bridges;
  for (size_t step = 1; step < parts.size(); ++step) {
    float best = INFINITY;
    size_t bestPart = 0;
    TvoLinkEnds bridge;
    for (size_t k = 1; k < parts.size(); ++k) {
      if (in[k]) continue;
      float shortest = INFINITY;
      TvoLinkEnds b;
      for (const TvoLinkEnds& l : grown)
        for (int32_t a : {l.A, l.B})
          for (const TvoLinkEnds& m : parts[k]) {
            const float d = std::hypot(xy[size_t(a)].X - xy[size_t(m.A)].X, xy[size_t(a)].Y - xy[size_t(m.A)].Y);
            if (d < shortest) {
              shortest = d;
              b = {a, m.A};
            }
          }
      if (bestPart == 0 || shortest < best) {
        best = shortest;
        bestPart = k;
        bridge = b;
      }
    }
    in[bestPart] = true;
    bridges.push_back(bridge);
    grown.insert(grown.end(), parts[bestPart].begin(), parts[bestPart].end());
  }
  return bridges;
}

TEST(PrinterSupports, FoundationBridgesFollowTheRuleAndItsTies) {
  // Strands on whole-number grids tie often; one layout puts every part's
  // strands on the same few spots, so only the order rules decide; parts
  // name a strand as A in several links and z differs (only x and y count).
  struct TLayout {
    const char* Name;
    int Parts;
    float Step;  // 0: random positions
    int Spots;   // > 0: every strand on one of this many spots
  };
  for (const TLayout& t : {TLayout{"random", 80, 0, 0}, TLayout{"grid", 80, 1, 0}, TLayout{"coarse grid", 120, 3, 0},
                           TLayout{"shared spots", 40, 0, 3}}) {
    SCOPED_TRACE(t.Name);
    uint32_t seed = 7;
    auto next = [&seed](int n) {
      seed = seed * 1664525u + 1013904223u;
      return int((seed >> 8) % uint32_t(n));
    };
    std::vector<TVector3f> xy;
    std::vector<std::vector<TvoLinkEnds>> parts(size_t(t.Parts));
    for (auto& part : parts) {
      const int strands = 2 + next(3);
      const auto first = int32_t(xy.size());
      for (int i = 0; i < strands; ++i) {
        if (t.Spots > 0)
          xy.push_back({float(next(t.Spots)), 0, float(next(5))});
        else if (t.Step > 0)
          xy.push_back({t.Step * float(next(12)), t.Step * float(next(12)), float(next(5))});
        else
          xy.push_back({float(next(100000)) / 997.0f, float(next(100000)) / 991.0f, 0});
      }
      for (int i = 1; i < strands; ++i) part.push_back({first + next(i), first + i});
      part.push_back({first, first + strands - 1});
    }
    const std::vector<TvoLinkEnds> got = BridgeFoundationParts(xy, parts), want = BridgesByTheRule(xy, parts);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].A, want[i].A) << "bridge " << i;
      EXPECT_EQ(got[i].B, want[i].B) << "bridge " << i;
    }
  }
  EXPECT_TRUE(BridgeFoundationParts({}, {}).empty());
  EXPECT_TRUE(BridgeFoundationParts({{0, 0, 0}, {1, 0, 0}}, {{{0, 1}}}).empty());
}

TEST(PrinterSupports, CancelLeavesNoVertexPointingAtAStrand) {
  TGeneratePrinterSupportsComponentARun r;
  MakeMushroom(r.input);
  meshopsfix::TCancellingGauge gauge(75);
  r.c.SetProgressBar(&gauge);
  EXPECT_NE(r.Execute(), 0);
  for (TSysVertex* v : r.c.GetWorkModel().Vertices) ASSERT_EQ(v->LinkTarget, nullptr);
}

}  // namespace
