/*
 * Fills the open rims of a model in place, after copying the input over when a separate output is
 * given. Vertices are classified once, then each boundary vertex starts a trace of its rim, which
 * is filled if it is short enough. The vertex states and a set of seen vertices together keep a
 * rim from being handled twice.
 */
#include "tools/kuCloseHolesComponentA.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "meshops/MeshWorkScratch.h"
#include "meshops/VertexTypeDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TkuCloseHolesComponentA);

namespace {
// Loops are split along chords whose plane holds the mean normal of the
// chord's ends: no reference direction is known for a hole here.
constexpr int32_t kChordByEndNormals = 1;
}  // namespace

int32_t TkuCloseHolesComponentA::Execute() {
  if (OModel && !IModel) {
    IModel = OModel;
  } else if (OModel && IModel) {
    if (OModel != IModel) OModel->Assign(*IModel);
  } else if (IModel) {
    // With only an input model the holes are closed in that model itself.
    OModel = IModel;
  } else {
    MessageText = "OModel = nil";
    return -1;
  }
  try {
    CloseHoles(*OModel);
  } catch (const std::exception&) {
    MessageText.clear();
    return -1;
  }
  return 0;
}

void TkuCloseHolesComponentA::CloseHoles(TSysModel& M) {
  TMeshWorkScratch scratch(&M);
  scratch.AttachVertexData<TDecimateDataVertex>();
  // The links and vertex states must exist before the loop below, which reads the states to find
  // its starting points.
  M.BuildVertexFacetLinks(/*UsePool=*/true);
  ClassifyVertices(&M);
  const int32_t counted = CountBoundaryVertices(&M, /*Reclassify=*/false);
  int32_t closed = 0, largest = 0;
  bool failed = false;
  // Rims left open are not traced again from each of their vertices.
  std::unordered_set<const TSysVertex*> seen;
  TSysVertexPtrList loop;
  TSysFacetPtrList made;
  for (TSysVertex* v : M.Vertices) {
    TVertexTypeDataVertex* data = VertexTypeData(v);
    if (!data || data->VertexType != vtBoundary || seen.count(v)) continue;
    const bool traced = CollectBoundaryLoop(v, loop);
    if (!traced) {
      for (TSysVertex* w : loop) seen.insert(w);
      failed = true;
      continue;
    }
    largest = std::max(largest, loop.Count);
    if (loop.Count >= MaxSizeHole) {
      for (TSysVertex* w : loop) seen.insert(w);
      continue;
    }
    // Marked before filling, so the rim's other vertices start no second trace, even if the
    // filling fails.
    for (TSysVertex* w : loop)
      if (TVertexTypeDataVertex* d = VertexTypeData(w)) d->VertexType = vtInterior;
    made.Clear();
    const bool ok = TriangulateLoop(&M, v, loop, kChordByEndNormals, made);
    // Facets made before a failure are selected and given normals as well.
    for (TSysFacet* f : made) {
      f->Flags |= 1u;
      RecalcFacetNormal(f);
    }
    if (ok) {
      closed += loop.Count;
      if (counted > 0) SetProgressPercent(std::nearbyint(float(closed) * 100.0f / float(counted)));
    } else {
      failed = true;
    }
  }
  // Facet normals were set as the facets were made, so only vertex normals remain.
  M.RecalcNormals(nullptr, /*FacetNormals=*/false, /*VertexNormals=*/true);
  if (ShowMessages) {
    if (failed) ShowMessageWide("Can not close one or more holes due to improper surface properties");
    if (largest >= MaxSizeHole) ShowMessageWide("One or more holes are larger than maximum size and are not closed");
  }
}
