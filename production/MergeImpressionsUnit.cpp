#include "production/MergeImpressionsUnit.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <unordered_set>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/lyPCAUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "geometry/qeUtilUnit.h"
#include "meshops/ijClosestOffsetPointUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr uint32_t kMergeOverlapBit = 0x80;
constexpr uint32_t kMergeWorkingFacetBits = 0xC0;

// Clears the working marks of the first impression however the merge ends.
class TMergeMarksGuard {
 public:
  explicit TMergeMarksGuard(TSysModel& Model) : FModel(Model) {}
  ~TMergeMarksGuard() {
    for (TSysFacet* f : FModel.Facets) f->Flags &= ~kMergeWorkingFacetBits;
    for (TSysVertex* v : FModel.Vertices) v->Flags &= ~1u;
  }
  TMergeMarksGuard(const TMergeMarksGuard&) = delete;
  TMergeMarksGuard& operator=(const TMergeMarksGuard&) = delete;

 private:
  TSysModel& FModel;
};

TVector3f MergeFacetCentroid(const TSysFacet* f) {
  const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
  return {(a.X + b.X + c.X) / 3, (a.Y + b.Y + c.Y) / 3, (a.Z + b.Z + c.Z) / 3};
}

// The vertices of the model's longest boundary loop, in loop order.
std::vector<TSysVertex*> MergeLongestRim(TSysModel& Model) {
  BuildBoundaryLoops(&Model, Model.Boundaries);
  TSysEdgeVertexPtrList* loop = nullptr;
  LongestBoundaryLoop(&Model, loop);
  std::vector<TSysVertex*> rim;
  if (loop)
    for (TSysVertex* v : *loop) rim.push_back(v);
  return rim;
}

void MergeMarkAround(TSysFacet* Start, const TVector3f& P) {
  std::unique_ptr<TSysFacetTList> near = GetFacetsNearPoint(Start, P, 3);
  for (TSysFacet* f : *near) f->Flags |= kMergeOverlapBit;
}

}  // namespace

TMergeImpressionsResult MergeImpressions(TSysModel& Output, TSysModel& Second, const std::string& PointFile) {
  TMergeImpressionsResult result;
  if (Output.Facets.Count == 0) return result;
  result.Ran = true;
  TMergeMarksGuard marks(Output);

  // 1. The facets come back as they were once the rim is known.
  TSysModel backup;
  backup.Assign(Output, 0, /*CopySplineModels=*/true);
  for (TSysFacet* f : Output.Facets) f->Flags &= 63;
  // Vertex bit 0 marks rim points below: a selection the input brought
  // would read as a mark.
  for (TSysVertex* v : Output.Vertices) v->Flags &= ~1u;
  if (!Output.LinksBuilt) Output.BuildVertexFacetLinks(/*UsePool=*/true);

  // 2. The old rim, kept as a set that forgets the vertices deleted below.
  std::unordered_set<TSysVertex*> oldRim;
  for (TSysVertex* v : MergeLongestRim(Output)) oldRim.insert(v);

  // 3. A working copy of the second impression.
  TSysModel copy;
  copy.Assign(Second);
  copy.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysFacet* f : copy.Facets) f->Flags &= 63;

  // 4. Overlap marks from every 20th facet of the first impression.
  std::vector<TSysFacet*> facets;
  std::vector<TVector3f> centroids;
  for (TSysFacet* f : Output.Facets) {
    facets.push_back(f);
    centroids.push_back(MergeFacetCentroid(f));
  }
  TSearch3D secondSearch;
  if (copy.Facets.Count > 0 && secondSearch.BuildForFacets(copy, /*SelectedOnly=*/false, nullptr, 0, 100) == 0) {
    for (size_t i = 19; i < facets.size(); i += 20) {
      TSysFacet* found = nullptr;
      const float d = secondSearch.FindClosestFacet(centroids[i], 1, found);
      if (!found || std::fabs(d) >= 0.2f || VectorDot3f(facets[i]->Normal, found->Normal) <= 0.9f) continue;
      MergeMarkAround(facets[i], centroids[i]);
      const TVector3d q = TijClosestOffsetPointSolver::ClosestPointOnFacetD(Vector3fTo3d(centroids[i]), found);
      MergeMarkAround(found, Vector3dTo3f(q));
    }
  }
  for (size_t i = 0; i < facets.size(); ++i) {
    if ((facets[i]->Flags & kMergeOverlapBit) == 0) continue;
    const TVector3f& c = centroids[i];
    if (result.OverlapFacets == 0) result.OverlapMin = result.OverlapMax = c;
    result.OverlapMin = {std::min(result.OverlapMin.X, c.X), std::min(result.OverlapMin.Y, c.Y),
                         std::min(result.OverlapMin.Z, c.Z)};
    result.OverlapMax = {std::max(result.OverlapMax.X, c.X), std::max(result.OverlapMax.Y, c.Y),
                         std::max(result.OverlapMax.Z, c.Z)};
    ++result.OverlapFacets;
  }
  facets.clear();

  // 5. The covered facets go, with the vertices left without a facet.
  {
    TSysVertexEvent previous = Output.OnVertexRemoving;
    Output.OnVertexRemoving = [&oldRim, &previous](TSysVertex* v) {
      oldRim.erase(v);
      if (previous) previous(v);
    };
    try {
      DeleteFacetsWithFlags(&Output, kMergeOverlapBit, /*DeleteIsolatedVertices=*/true);
    } catch (...) {
      Output.OnVertexRemoving = std::move(previous);
      throw;
    }
    Output.OnVertexRemoving = std::move(previous);
  }
  DeleteFacetsWithFlags(&copy, kMergeOverlapBit, /*DeleteIsolatedVertices=*/true);

  // 6.-8. The new rim's points outside the stretches it shares with the old
  // rim (every vertex of a shared run is one the old rim holds too) and
  // whose surface faces along y.
  if (Output.Facets.Count > 0) {
    const std::vector<TSysVertex*> newRim = MergeLongestRim(Output);
    for (TSysVertex* v : newRim) {
      if (oldRim.count(v) != 0) continue;
      TVector3f n{};
      EstimateVertexNormalWeighted(v, vnwAngle, n);
      if (std::fabs(n.Y) > 0.3f) v->Flags |= 1u;
    }
  }

  // 9. The marked points apart; the first impression back as it came.
  TSysModel marked;
  marked.AssignSelected(Output, 0, /*ClearVertexMarks=*/false);
  Output.Assign(backup, 0, /*CopySplineModels=*/true);
  Output.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : marked.Vertices) result.ExposedRimPoints.push_back(v->Position());
  // Without a marked point the axes and the bounds below have nothing to
  // stand on.
  if (marked.Vertices.Count == 0)
    throw Exception("the second impression exposes no rim of the first impression (no overlap found)");

  // 10. Principal axes; the first axis turned about y into the y-z plane.
  TVector3f centre{}, eigen{};
  TPCAAxes axes{};
  if (marked.Vertices.Count >= 2) CalcPCA(marked, centre, axes, eigen);
  const TVector3f a = axes[0];
  const double l = std::sqrt(double(a.X) * a.X + double(a.Z) * a.Z);
  // An axis along y is in the plane already.
  const float s = l > 1e-12 ? float(a.X / l) : 0.0f, c = l > 1e-12 ? float(a.Z / l) : 1.0f;
  const TMatrix4x4f toFrame = RotationMatrixY4x4f(-s, c), fromFrame = RotationMatrixY4x4f(s, c);
  TVector3f lo{}, hi{};
  bool first = true;
  for (TSysVertex* v : marked.Vertices) {
    const TVector3f p = PointTransform4x4f(v->Position(), toFrame);
    if (first) lo = hi = p;
    first = false;
    lo = {std::min(lo.X, p.X), std::min(lo.Y, p.Y), std::min(lo.Z, p.Z)};
    hi = {std::max(hi.X, p.X), std::max(hi.Y, p.Y), std::max(hi.Z, p.Z)};
  }
  if (!PointFile.empty()) {
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(PointFile).parent_path(), ignored);
    marked.SaveToFile(PointFile, nullptr);
  }

  // 11. The guide points in the turned frame.
  const float x1 = 0.7f * lo.X + 0.3f * hi.X, x2 = 0.3f * lo.X + 0.7f * hi.X;
  const float z4 = 0.6f * lo.Z + 0.4f * hi.Z, z5 = 0.5f * lo.Z + 0.5f * hi.Z, z6 = 0.4f * lo.Z + 0.6f * hi.Z;
  const TVector3f framed[6] = {{x1, hi.Y, z4}, {x1, hi.Y, z5}, {x1, hi.Y, z6},
                               {x2, hi.Y, z6}, {x2, hi.Y, z5}, {x2, hi.Y, z4}};

  // 12. Each guide point onto the nearest marked point, and the facets
  // around it selected.
  TSearch3D markedSearch, outputSearch;
  const bool haveMarked = markedSearch.BuildForVertices(marked, /*SelectedOnly=*/false) == 0;
  const bool haveFacets = outputSearch.BuildForFacets(Output, /*SelectedOnly=*/false, nullptr, 0, 100) == 0;
  for (const TVector3f& pf : framed) {
    TVector3f p = PointTransform4x4f(pf, fromFrame);
    TSysVertex* near = nullptr;
    const float d = haveMarked ? markedSearch.FindClosestVertex(p, 25, near) : 0.0f;
    if (near && d <= 25) {
      p = near->Position();
      TSysFacet* f = nullptr;
      const float fd = haveFacets ? outputSearch.FindClosestFacet(p, 5, f) : 0.0f;
      if (f && std::fabs(fd) <= 5) {
        std::unique_ptr<TSysFacetTList> around = GetFacetsNearPoint(f, p, 2);
        for (TSysFacet* g : *around) g->Flags |= 1u;
      }
    }
    result.GuidePoints.push_back(p);
  }
  for (TSysFacet* f : Output.Facets)
    if (f->Flags & 1u) ++result.SelectedFacets;

  // 13. One open guide spline.
  Output.Splines->Clear();
  auto spline = std::make_unique<TSysSpline>();
  for (const TVector3f& p : result.GuidePoints) spline->AddPoint(p);
  spline->SetClosed(false);
  Output.Splines->Add(spline.release());
  return result;
}
