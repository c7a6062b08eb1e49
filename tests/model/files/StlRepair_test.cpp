// Loading a binary STL with repair runs the mesh clean-up on what was read.

#include <gtest/gtest.h>

#include "geometry/CleanUpFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/Streams.h"

namespace {

using namespace cleanfix;

// A sphere saved with a duplicate facet, a fin and two facets wound (and
// stored) inside out.
std::vector<uint8_t> DefectiveSphereFile() {
  TSysModel m;
  MakeLinkedSphere(m);
  TSysFacet* d = geomfix::FacetAt(m, 40);
  m.AddFacet(d->Vertex[0], d->Vertex[1], d->Vertex[2]);
  TSysFacet* e = geomfix::FacetAt(m, 90);
  m.AddFacet(e->Vertex[1], e->Vertex[0], m.AddVertex({4, 4, 4}));
  Reverse(geomfix::FacetAt(m, 7));
  Reverse(geomfix::FacetAt(m, 300));
  TMemoryStream out;
  m.SaveToSTLStream(out, nullptr);
  return out.TakeBytes();
}

TEST(StlRepair, RepairOnLoadGivesAClosedConsistentMesh) {
  const std::vector<uint8_t> bytes = DefectiveSphereFile();
  for (bool repair : {false, true}) {
    SCOPED_TRACE(repair);
    TSysModel m;
    TMemoryStream in(bytes);
    m.LoadFromSTLStream(in, nullptr, 0, 100, repair);
    EXPECT_EQ(m.Facets.Count, repair ? 320 : 322);
    EXPECT_EQ(ClosedAndConsistent(m), repair);
    EXPECT_EQ(MeshNeedsCleaning(&m), !repair);
    EXPECT_TRUE(m.LinksBuilt);
    meshfix::ExpectConsistent(m);
  }
}

}  // namespace
