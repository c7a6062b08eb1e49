// The crack remover with the shape construction's help: a scan with two
// planted cracks repaired into a closed solid, the plane item's seams
// rounded by the edge fillet.

#include <gtest/gtest.h>

#include <algorithm>

#include "meshops/CrackFixtures.h"
#include "meshops/voRemoveCracksComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/SolidChecks.h"

namespace {

using crackfix::AddRepairItems;
using crackfix::CountGrooveVertices;
using crackfix::MakeCrackedScan;

TEST(RemoveCracks, ASplineAndAPlaneRepairAScanWithTwoCracksIntoAClosedSolid) {
  TSysModel scan, out;
  MakeCrackedScan(scan);
  TvoRemoveCracksComponentA c;
  AddRepairItems(c, scan, /*Plane=*/true);
  c.IModel = &scan;
  c.OModel = &out;
  ASSERT_EQ(c.Execute(), 0) << c.MessageText;
  EXPECT_EQ(CountGrooveVertices(out), 0);
  float top = -1e9f;
  for (const TSysVertex* v : out.Vertices) top = std::max(top, v->Z);
  EXPECT_LT(top, 7.5f) << "the cap above the plane went";
  solidfix::ExpectClosedSolid(out, 1, "two cracks repaired");
}

}  // namespace
