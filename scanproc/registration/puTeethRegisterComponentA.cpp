#include "scanproc/registration/puTeethRegisterComponentA.h"

#include <cmath>
#include <memory>

#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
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
  TFacetSearchCubeAbstract* cube = Added.Facets.GetSearchCube();
  const TpuBoundBox3f* b = cube->GetBoundBox();
  const float g = RejectDist;
  const float minX = b->MinX - g, minY = b->MinY - g, minZ = b->MinZ - g;
  const float maxX = b->MaxX + g, maxY = b->MaxY + g, maxZ = b->MaxZ + g;
  SetProgressPercent(70);
  Target.BuildVertexFacetLinks(/*UsePool=*/true);
  const int64_t total = Target.Vertices.Count;
  int64_t k = 0;
  for (TSysVertex* v = Target.Vertices.First; v != nullptr; ++k) {
    TSysVertex* next = v->Next;
    if (v->X >= minX && v->X <= maxX && v->Y >= minY && v->Y <= maxY && v->Z >= minZ && v->Z <= maxZ) {
      TSysFacet* facet = nullptr;
      TVector3f point{};
      float d = cube->FindClosest(v->Position(), facet, point, RejectDist);
      if (facet == nullptr) d = 1e20f;
      if (std::fabs(d) < OverlapDistance) {
        Target.DeleteVertex(v, /*DeleteIsolated=*/false);
        SetProgressPercent(75 + 15.0f * static_cast<float>(k) / static_cast<float>(total));
      }
    }
    v = next;
  }
  for (TSysVertex* v = Target.Vertices.First; v != nullptr;) {
    TSysVertex* next = v->Next;
    if (FacetCountOf(v) == 0) Target.DeleteVertex(v, /*DeleteIsolated=*/false);
    v = next;
  }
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
