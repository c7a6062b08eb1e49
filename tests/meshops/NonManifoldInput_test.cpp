// The mesh components given a non-manifold mesh (a side shared by three
// facets, as scanned files from other programs have): none may throw out of
// Execute; a component that fails answers non-zero with its message and
// leaves the model as it was.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "meshops/HoleFixtures.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/ijCloseHolesComponentA.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/ijMeshOptimizationComponentA.h"
#include "meshops/ijMinCurvatureComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuDecimateComponentB.h"
#include "meshops/kuRefineComponentA.h"
#include "meshops/kuSmoothComponentA.h"
#include "meshops/puFastDecimateComponentA.h"
#include "meshops/qeCloseHolesComponentC.h"
#include "meshops/qeExtendHolesComponentA.h"
#include "meshops/wyCloseHolesComponentA.h"
#include "meshops/wyDecimateComponentA.h"
#include "meshops/wySmoothComponentA.h"

namespace {

// A sphere of radius 10 with a hole at the top and, at the bottom, a fin:
// one more facet on a side that two facets of the sphere already share.
void MakeFinnedSphere(TSysModel& m) {
  holefix::MakeRoundSphere(m, 3, 10);
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  holefix::CutHole(m, {0, 0, 10}, 2.5f);
  TSysFacet* low = m.Facets.First;
  for (TSysFacet* f : m.Facets)
    if (f->Vertex[0]->Z < low->Vertex[0]->Z) low = f;
  TSysVertex* a = low->Vertex[0];
  TSysVertex* b = low->Vertex[1];
  TSysVertex* tip = m.AddVertex(VectorAdd3f(VectorMidpoint3f(a->Position(), b->Position()), {0, 0, -2}));
  m.AddFacet(a, b, tip);
  m.FreeVertexFacetLinks();
  m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

// Every facet's corner positions in list order.
std::vector<float> Corners(const TSysModel& m) {
  std::vector<float> c;
  for (const TSysFacet* f : m.Facets)
    for (const TSysVertex* v : f->Vertex) c.insert(c.end(), {v->X, v->Y, v->Z});
  return c;
}

struct TCase {
  const char* Name;
  std::function<std::unique_ptr<TOperationComponent>()> Make;
  // The hole closers need the loops, which such a mesh does not have.
  bool Fails = false;
};

template <class T>
std::unique_ptr<TOperationComponent> Plain() {
  return std::make_unique<T>();
}

TEST(NonManifoldInput, ComponentsFailCleanlyOrCope) {
  const TCase cases[] = {
      {"grid closer",
       [] {
         auto c = std::make_unique<TqeCloseHolesComponentC>();
         c->SetHolePoint({0, 0, 10});
         return std::unique_ptr<TOperationComponent>(std::move(c));
       },
       true},
      {"ear clipping", Plain<TwyCloseHolesComponentA>, true},
      {"planar closer",
       [] {
         auto c = std::make_unique<TkuClosePlanarHoleComponentA>();
         c->PlanePoint = {0, 0, 9.7f};
         c->PlaneNormal = {0, 0, 1};
         return std::unique_ptr<TOperationComponent>(std::move(c));
       },
       true},
      {"patch closer", Plain<TijCloseHolesComponentA>, true},
      {"extend holes", Plain<TqeExtendHolesComponentA>, true},
      {"min curvature", Plain<TijMinCurvatureComponentA>},
      {"optimisation", Plain<TijMeshOptimizationComponentA>},
      {"edge swap", Plain<TijEdgeSwapComponentA>},
      {"decimate B", Plain<TkuDecimateComponentB>},
      {"decimate A", Plain<TwyDecimateComponentA>},
      {"fast decimate", Plain<TpuFastDecimateComponentA>},
      {"refine", Plain<TkuRefineComponentA>},
      {"smooth lambda mu", Plain<TkuSmoothComponentA>},
      {"smooth umbrella", Plain<TwySmoothComponentA>},
      {"sub-model selection", Plain<TibSubModelSelectionComponentA>},
  };
  for (const TCase& t : cases) {
    SCOPED_TRACE(t.Name);
    TSysModel m;
    MakeFinnedSphere(m);
    const std::vector<float> before = Corners(m);
    std::unique_ptr<TOperationComponent> c = t.Make();
    c->OModel = &m;
    int32_t result = 0;
    try {
      result = c->Execute();
    } catch (const std::exception& e) {
      ADD_FAILURE() << "Execute threw: " << e.what();
      continue;
    }
    if (t.Fails) {
      EXPECT_EQ(result, -1);
    }
    if (result != 0) {
      EXPECT_NE(c->MessageText, "");
      EXPECT_EQ(Corners(m), before);
    }
  }
}

}  // namespace
