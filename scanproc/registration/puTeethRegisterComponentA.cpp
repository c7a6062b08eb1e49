/*
 * Cuts away the parts of the output model that the added models would cover, then joins those
 * models to it. Execute checks its inputs, copies each usable model and hands the copy to
 * RemoveOverlap, which finds nearby output vertices through a facet search cube. The copies are
 * held back and appended after the last cut, so that one added model does not trim another. The
 * outcome is told by the return code and MessageText.
 */
#include "scanproc/registration/puTeethRegisterComponentA.h"

#include <cmath>
#include <memory>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TpuTeethRegisterComponentA);

void TpuTeethRegisterComponentA::DeclareProperties(TPropertyTable<TpuTeethRegisterComponentA>& p) {
  WB_FIELD(OnlyRemoveOverlap);
  WB_FIELD(OverlapDistance);
  WB_FIELD(RejectDist);
}

TpuTeethRegisterComponentA::TpuTeethRegisterComponentA() = default;
TpuTeethRegisterComponentA::~TpuTeethRegisterComponentA() = default;

void TpuTeethRegisterComponentA::RemoveOverlap(TSysModel& Added, TSysModel& Target) {
  Added.BuildVertexFacetLinks(/*UsePool=*/true);
  auto owned = std::make_unique<TijFacetSearchCube>(Added.Facets, 0.0f, nullptr, false);
  TFacetSearchCubeAbstract* cube = owned.get();
  const TpuBoundBox3f* b = cube->GetBoundBox();
  const float g = RejectDist;
  // A vertex outside the box grown by RejectDist is farther than that from every facet of Added,
  // so the comparisons in the loop spare it the search.
  const float minX = b->MinX - g, minY = b->MinY - g, minZ = b->MinZ - g;
  const float maxX = b->MaxX + g, maxY = b->MaxY + g, maxZ = b->MaxZ + g;
  SetProgressPercent(70);
  Target.BuildVertexFacetLinks(/*UsePool=*/true);
  // The list is walked from a copy: deleting a vertex unlinks it.
  std::vector<TSysVertex*> vertices;
  vertices.reserve(static_cast<size_t>(Target.Vertices.Count));
  for (TSysVertex* v : Target.Vertices) vertices.push_back(v);
  const size_t total = vertices.size();
  for (size_t k = 0; k < total; ++k) {
    TSysVertex* v = vertices[k];
    if (v->X < minX || v->X > maxX || v->Y < minY || v->Y > maxY || v->Z < minZ || v->Z > maxZ) continue;
    TSysFacet* facet = nullptr;
    TVector3f point{};
    // The search reaches only as far as RejectDist, so a larger OverlapDistance gains nothing.
    // Finding no facet becomes 1e20 and fails the test below. The sign of d is dropped: with the
    // default 0.3, a vertex at -0.2 goes and one at exactly 0.3 stays.
    float d = cube->FindClosest(v->Position(), facet, point, RejectDist);
    if (facet == nullptr) d = 1e20f;
    if (std::fabs(d) < OverlapDistance) {
      // Neighbours that lose their last facet must stay for now, because the copied list still
      // points to them; the loose pass below collects them.
      Target.DeleteVertex(v, /*DeleteIsolated=*/false);
      SetProgressPercent(75 + 15.0f * static_cast<float>(k) / static_cast<float>(total));
    }
  }
  std::vector<TSysVertex*> loose;
  for (TSysVertex* v : Target.Vertices)
    if (FacetCountOf(v) == 0) loose.push_back(v);
  for (TSysVertex* v : loose) Target.DeleteVertex(v, /*DeleteIsolated=*/false);
}

int32_t TpuTeethRegisterComponentA::Execute() {
  if (IModel != nullptr && OModel != nullptr) OModel->Assign(*IModel);
  if (OModel == nullptr) {
    MessageText = "OModel = nil";
    return -1;
  }
  if (OModel->IsPointCloud()) {
    MessageText = "cannot operate on point clouds";
    return 1;
  }
  if (Models.empty()) {
    MessageText = "PointList and IList not equal";
    return 1;
  }
  try {
    SetProgressPercent(0);
    std::vector<std::unique_ptr<TSysModel>> kept;
    for (TSysModel* m : Models) {
      SetProgressPercent(1);
      // Skipped entries are no error: a list of only null or facetless models still ends with 0.
      if (m == nullptr || m->Facets.Count == 0) continue;
      auto q = std::make_unique<TSysModel>();
      q->Assign(*m);
      q->BuildVertexFacetLinks(/*UsePool=*/true);
      SetProgressPercent(65);
      RemoveOverlap(*q, *OModel);
      if (!OnlyRemoveOverlap) kept.push_back(std::move(q));
    }
    const size_t n = kept.size();
    for (size_t k = 0; k < n; ++k) {
      SetProgressPercent(90 + 10.0f * static_cast<float>(k) / static_cast<float>(n));
      OModel->AppendModel(*kept[k], /*SelectedOnly=*/false);
      kept[k].reset();
    }
    SetProgressPercent(100);
    MessageText.clear();
    return 0;
  } catch (const std::exception& e) {
    MessageText = ExceptionMessage(e);
    return -1;
  }
}
