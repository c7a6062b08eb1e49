// The clean-up of a scan-like mesh with planted defects, checked with
// Open3D (Debian's python3-open3d under /usr/bin/python3).

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unordered_map>

#include "meshops/ComponentWrapperUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "meshops/MeshWorkScratch.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/VertexTypeDataUnit.h"
#include "model/core/MeshFixtures.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

using meshopsfix::WriteObj;

// Prints four integers on one line, in the order the test reads them back. With boundary edges
// disallowed, the non-manifold list also holds the one-facet edges, so on an edge-manifold mesh
// its distinct vertices are exactly the rim vertices.
constexpr const char* kOpen3dCheck = R"(
import sys, numpy, open3d
m = open3d.io.read_triangle_mesh(sys.argv[1])
rim = numpy.asarray(m.get_non_manifold_edges(allow_boundary_edges=False))
print(int(m.is_edge_manifold(allow_boundary_edges=True)), int(m.is_vertex_manifold()),
      len(numpy.unique(rim)) if len(rim) else 0, len(m.triangles))
)";

TEST(MeshCheckInterop, CleanedScanIsManifoldForOpen3d) {
  TSysModel m;
  meshfix::MakeSphere(m, 4);
  for (TSysVertex* v : m.Vertices) v->SetPosition(VectorScale3f(v->Position(), 15));
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // A hole, duplicates wound both ways, a fin patch on a side, and facets
  // hanging on by a corner.
  m.DeleteVertex(m.Vertices.First->Next->Next, /*DeleteIsolated=*/false);
  int k = 0;
  TSysFacet* f = m.Facets.First;
  // The sphere has about 5,000 facets and new ones go to the list's end, so stopping at 400 keeps
  // the walk off the planted facets.
  for (; k < 400 && f; ++k, f = f->Next) {
    const TSysRef<TSysVertex>* c = f->Vertex;
    const TVector3f out = VectorScale3f(f->Normal, 0.3f);
    if (k == 100 || k == 200) m.AddFacet(c[0], c[1], c[2]);
    // Swapping two corners reverses the winding. CheckDuplicateFacets removes both facets of such
    // a pair, which leaves a three-sided hole here.
    if (k == 150) m.AddFacet(c[1], c[0], c[2]);
    if (k == 250) {
      TSysVertex* tip = m.AddVertex(VectorAdd3f(VectorMidpoint3f(c[0]->Position(), c[1]->Position()), out));
      TSysVertex* far = m.AddVertex(VectorAdd3f(tip->Position(), out));
      // The side c[0]-c[1] already has its two sphere facets, so this third one makes it
      // non-manifold; the next facet extends the patch from the side c[1]-tip.
      m.AddFacet(c[1], c[0], tip);
      m.AddFacet(c[1], tip, far);
    }
    // Only c[0] belongs to the sphere, so all three sides of the new facet are open.
    if (k == 300 || k == 350)
      m.AddFacet(c[0], m.AddVertex(VectorAdd3f(c[0]->Position(), out)),
                 m.AddVertex(VectorAdd3f(c[0]->Position(), VectorScale3f(out, 2))));
  }
  CheckDuplicateFacets(&m, /*Remove=*/true, /*Colour=*/false);
  CheckComplexFacets(&m, /*Remove=*/true, /*Colour=*/false);
  CheckInvalidBoundaryEdges(&m, /*Remove=*/true, /*Colour=*/false);
  CleanUpModel(&m);
  EXPECT_EQ(CheckDuplicateFacets(&m, false, false), 0);
  EXPECT_EQ(CheckComplexFacets(&m, false, false), 0);
  EXPECT_EQ(CheckInvalidBoundaryEdges(&m, false, false), 0);
  int32_t boundary;
  {
    // The block ends the scratch's life, and with it the attached vertex data, as soon as the
    // count is taken.
    TMeshWorkScratch scratch(&m);
    scratch.AttachVertexData<TDecimateDataVertex>();
    boundary = CountBoundaryVertices(&m, /*Reclassify=*/true);
  }
  EXPECT_GT(boundary, 0) << "the hole stays";

  // The checks above have already run, so a missing Open3D skips only the comparison below.
  if (testsupport::RunCommand("/usr/bin/python3 -c 'import open3d' && echo yes").empty())
    GTEST_SKIP() << "needs Debian's python3-open3d (scripts/install-deps)";
  TTempDir dir;
  const std::string obj = dir.File("cleaned.obj"), script = dir.File("check.py");
  WriteObj(m, obj);
  // The temporary stream closes at the end of this statement, so the script is complete on disk
  // before Python starts.
  std::ofstream(script) << kOpen3dCheck;
  std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
  // Empty output leaves these at -1, which fails the expectations below.
  int edgeManifold = -1, vertexManifold = -1, rimVertices = -1, triangles = -1;
  answer >> edgeManifold >> vertexManifold >> rimVertices >> triangles;
  EXPECT_EQ(triangles, m.Facets.Count);
  EXPECT_EQ(edgeManifold, 1);
  EXPECT_EQ(vertexManifold, 1);
  EXPECT_EQ(rimVertices, boundary);
}

}  // namespace
