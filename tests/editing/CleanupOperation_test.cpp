// The clean-up operation: one planted fault per row, counted and coloured
// without repair on show (the first seven rows), repaired by Apply until the
// count falls to 0 and admesh finds nothing to remove, the stop after the
// first row, the silent run, and the arrows drawn over a few faults.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editing/OCleanupOperationUnit.h"
#include "editing/OperationFixtures.h"
#include "geometry/CleanUpFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "support/AdmeshReport.h"

namespace {

struct TPlanted {
  int32_t Row;  // 0-based
  const char* What;
  std::function<void(TSysModel&)> Make;
};

void Sphere(TSysModel& m) { meshfix::MakeSphere(m, 2); }

const std::vector<TPlanted>& PlantedFaults() {
  static const std::vector<TPlanted> faults = {
      {0, "a facet over one vertex twice",
       [](TSysModel& m) {
         Sphere(m);
         TSysVertex* v = m.Vertices.First;
         m.AddFacet(v, v, v->Next);
       }},
      {1, "a facet wound against its neighbours",
       [](TSysModel& m) {
         opfix::Grid(m, 4);
         m.Facets.First->Next->Next->Next->Flip();
       }},
      {2, "two corners 0.001 apart",
       [](TSysModel& m) {
         std::vector<TSysVertex*> v = opfix::Grid(m, 4);
         v[12]->X = 2.0f;
         v[12]->Y = 2.0f;
         v[13]->X = 2.001f;
         v[13]->Y = 2.0f;
       }},
      {3, "an apex 0.0005 from its long side",
       [](TSysModel& m) {
         std::vector<TSysVertex*> v = opfix::Grid(m, 4);
         // (1, 2) onto the diagonal (1, 1)-(2, 2).
         v[11]->X = 1.5f;
         v[11]->Y = 1.5005f;
       }},
      {4, "a facet folded over its neighbour",
       [](TSysModel& m) {
         std::vector<TSysVertex*> v = opfix::Grid(m, 4);
         v[12]->X = 3.6f;
         v[12]->Y = 3.6f;
       }},
      {5, "a facet twice",
       [](TSysModel& m) {
         Sphere(m);
         TSysFacet* f = m.Facets.First->Next;
         m.AddFacet(f->Vertex[0], f->Vertex[1], f->Vertex[2]);
       }},
      {6, "a small strip standing on a side",
       [](TSysModel& m) {
         Sphere(m);
         TSysFacet* base = m.Facets.First;
         TSysVertex *p = base->Vertex[0], *q = base->Vertex[1];
         const TVector3f up = VectorScale3f(base->Normal, 0.05f);
         for (int i = 0; i < 5; ++i) {
           TSysVertex* p2 = m.AddVertex(VectorAdd3f(p->Position(), up));
           TSysVertex* q2 = m.AddVertex(VectorAdd3f(q->Position(), up));
           m.AddFacet(q, p, p2);
           m.AddFacet(q, p2, q2);
           p = p2;
           q = q2;
         }
       }},
      {7, "a facet hanging on by a corner",
       [](TSysModel& m) {
         Sphere(m);
         TSysVertex* v = m.Vertices.First;
         m.AddFacet(v, m.AddVertex({2, 2, 2}), m.AddVertex({2, 3, 2}));
       }},
      {8, "a vertex pushed almost onto its neighbour", [](TSysModel& m) { opfix::Grid(m, 4)[12]->Y = 1.02f; }},
      {9, "a column of long facets in a flat surface",
       [](TSysModel& m) {
         opfix::Grid(m, {0, 1, 2, 3, 4, 7.5f, 8.5f, 9.5f, 10.5f}, {0, 1, 2, 3, 4, 5, 6, 7, 8});
       }},
      // Repairing the cell turns a neighbouring strip facet into a needle,
      // which the next pass must take by its short side.
      {10, "a cell 0.01 wide",
       [](TSysModel& m) {
         const std::vector<float> at = {0, 1, 2, 2.01f, 3, 4};
         opfix::Grid(m, at, at);
       }},
      {11, "a vertex in the middle of a straight side",
       [](TSysModel& m) {
         Sphere(m);
         m.BuildVertexFacetLinks(/*UsePool=*/true);
         TSysFacet* f = m.Facets.First;
         TVector3f mid;
         VertexMidPoint(f->Vertex[0], f->Vertex[1], mid);
         m.SplitEdge(f->Vertex[0], f->Vertex[1], mid, /*UpdateNormals=*/false);
       }},
  };
  return faults;
}

// Only Row coloured; its Delete box ticked for the rows that repair only on
// Apply (the later rows repair whenever ticked).
TOCleanupOperation OnlyRow(int32_t row) {
  TOCleanupOperation op;
  op.Settings.Colour = {};
  op.Settings.Delete = {};
  op.Settings.Colour[row] = true;
  op.Settings.Delete[row] = row < 7;
  // The superfluous-vertex check compares facet normals; a sphere of level 2
  // has its split side between facets 0.9 alike.
  op.Settings.Normals = 0.9f;
  return op;
}

TCleanupCounts Inspect(TOCleanupOperation& op, TSysModel& m, bool apply) {
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  return op.Inspect(m, apply, nullptr);
}

}  // namespace

TEST(CleanupOperation, EachPlantedFaultIsCountedOnShowAndRepairedByApply) {
  for (const TPlanted& fault : PlantedFaults()) {
    SCOPED_TRACE(fault.What);
    TSysModel m;
    fault.Make(m);
    TOCleanupOperation op = OnlyRow(fault.Row);
    const int32_t facets = m.Facets.Count;
    const TCleanupCounts shown = Inspect(op, m, /*apply=*/false);
    ASSERT_TRUE(shown[fault.Row].has_value());
    EXPECT_GT(*shown[fault.Row], 0);
    // Showing the form repairs nothing of the first seven rows (nor the
    // unticked later ones).
    EXPECT_EQ(m.Facets.Count, facets);
    op.Settings.Delete[fault.Row] = true;
    const TCleanupCounts applied = Inspect(op, m, /*apply=*/true);
    op.Settings.Delete[fault.Row] = false;
    const TCleanupCounts after = Inspect(op, m, /*apply=*/false);
    ASSERT_TRUE(after[fault.Row].has_value());
    EXPECT_EQ(*after[fault.Row], 0) << "applied: " << applied[fault.Row].value_or(-1);
    // Nothing degenerate or doubled is left for admesh to find or remove.
    const std::string report = meshopsfix::AdmeshReport(m);
    if (!report.empty()) {
      EXPECT_EQ(testsupport::AdmeshFigure(report, "Degenerate facets", true), 0) << report;
      EXPECT_EQ(testsupport::AdmeshFigure(report, "Facets removed", false), 0) << report;
    }
  }
}

TEST(CleanupOperation, InspectionColoursGreyAndPerFacetAndStopsAfterTheFirstRow) {
  TSysModel m;
  PlantedFaults()[0].Make(m);
  TOCleanupOperation op;
  op.Settings.Colour[8] = true;
  const TCleanupCounts counts = Inspect(op, m, /*apply=*/false);
  EXPECT_EQ(counts[0], 1);
  for (int32_t row = 1; row < kCleanupRows; ++row) EXPECT_FALSE(counts[row].has_value()) << row;
  EXPECT_EQ(m.ColorFlags, 2);
  for (TSysFacet* f : m.Facets) EXPECT_EQ(f->GetColor(), 0x808080u);

  // Applied, the facet goes and the other rows run.
  op.Settings.Delete[0] = true;
  const TCleanupCounts applied = Inspect(op, m, /*apply=*/true);
  EXPECT_EQ(applied[0], 0);
  EXPECT_TRUE(applied[12].has_value());
}

TEST(CleanupOperation, SilentRunRepairsTheTickedRowsOnly) {
  TSysModel m;
  PlantedFaults()[5].Make(m);  // a duplicate facet, ticked by default
  TSysVertex* v = m.Vertices.First;
  m.AddFacet(v, m.AddVertex({2, 2, 2}), m.AddVertex({2, 3, 2}));  // hanging, not ticked
  const int32_t facets = m.Facets.Count;
  m.BuildVertexFacetLinks(true);
  TOCleanupOperation op;
  op.RunSilent(m);
  EXPECT_EQ(m.Facets.Count, facets - 1);
  op.Settings.Delete[7] = true;
  m.BuildVertexFacetLinks(true);
  op.RunSilent(m);
  EXPECT_EQ(m.Facets.Count, facets - 2);
  EXPECT_TRUE(cleanfix::ClosedAndConsistent(m));
  const std::string report = meshopsfix::AdmeshReport(m);
  if (!report.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Degenerate facets", true), 0) << report;
    EXPECT_EQ(testsupport::AdmeshFigure(report, "Facets removed", false), 0) << report;
  }
}

TEST(CleanupOperation, ArrowsOnlyForTickedRowsWithFewFaults) {
  TSysModel m;
  PlantedFaults()[8].Make(m);
  TOCleanupOperation op = OnlyRow(8);
  const TCleanupCounts counts = Inspect(op, m, false);
  std::vector<TCleanupArrow> arrows;
  std::vector<TCleanupSphere> spheres;
  CleanupMarks(m, op.Settings.Colour, counts, /*BigShow=*/true, arrows, spheres);
  EXPECT_EQ(arrows.size(), 3u * *counts[8]) << "three sides per marked facet";
  EXPECT_EQ(spheres.size(), static_cast<size_t>(*counts[8]));
  for (const TCleanupArrow& a : arrows) EXPECT_EQ(a.Shaft, 0xFF0000u);

  arrows.clear();
  spheres.clear();
  TCleanupCounts many = counts;
  many[8] = 500;
  CleanupMarks(m, op.Settings.Colour, many, true, arrows, spheres);
  EXPECT_TRUE(arrows.empty() && spheres.empty()) << "500 and more are not drawn";
  std::array<bool, kCleanupRows> none{};
  CleanupMarks(m, none, counts, true, arrows, spheres);
  EXPECT_TRUE(arrows.empty());
}
