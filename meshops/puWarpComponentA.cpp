#include "meshops/puWarpComponentA.h"

#include <algorithm>

#include "foundation/math/lyMatrixUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TpuWarpComponentA);

namespace {

// The shown edges and the see-through target help the user judge the pairs.
constexpr uint8_t kShowEdges = 2;
constexpr uint8_t kTargetTransparency = 120;

}  // namespace

TMatrix4x4f TpuWarpComponentA::AffineFit(const TVector3f* Sources, const TVector3f* Targets, int32_t Count) {
  TMatrix a(Count, 4), b(Count, 3);
  for (int32_t i = 0; i < Count; ++i) {
    a.SetValue(i, 0, Sources[i].X);
    a.SetValue(i, 1, Sources[i].Y);
    a.SetValue(i, 2, Sources[i].Z);
    a.SetValue(i, 3, 1);
    b.SetValue(i, 0, Targets[i].X);
    b.SetValue(i, 1, Targets[i].Y);
    b.SetValue(i, 2, Targets[i].Z);
  }
  // M = (A^T A)^-1 A^T B, a 4 x 3 matrix.
  TMatrix at;
  at.CopyFrom(a);
  at.Transpose();
  TMatrix ata, atb, m;
  at.MultiplyTo(a, ata);
  at.MultiplyTo(b, atb);
  ata.Invert();
  ata.MultiplyTo(atb, m);
  TMatrix4x4f t = IdentityMatrix4x4f;
  for (int32_t i = 0; i < 3; ++i) {
    t[i].X = static_cast<float>(m.GetValue(0, i));
    t[i].Y = static_cast<float>(m.GetValue(1, i));
    t[i].Z = static_cast<float>(m.GetValue(2, i));
    t[i].W = static_cast<float>(m.GetValue(3, i));
  }
  return t;
}

int32_t TpuWarpComponentA::Execute() {
  if (IModel && OModel && IModel != OModel) OModel->Assign(*IModel);
  if (!OModel || !TargetModel) {
    MessageText = "OModel = nil, OR DModel=nil";
    return -1;
  }
  if (OModel->IsPointCloud() || TargetModel->Vertices.Count == 0) {
    MessageText = "cannot operate on point clouds";
    return 1;
  }
  TSysModel& out = *OModel;
  out.DisplayFlags |= kShowEdges;
  out.EdgeLineWidth = 1;
  TargetModel->TransparencyLevel = kTargetTransparency;
  const int32_t count = std::clamp(GuideCount, 0, kCapacity);
  if (count < 4) return 0;
  return RunGuarded([&] {
    CreateMorphData(out);
    for (TSysVertex* v : out.Vertices) MorphDataOf(v)->RestPosition = v->Position();
    out.BuildVertexFacetLinks(/*UsePool=*/true);
    Matrix = AffineFit(SourcePoints.data(), TargetPoints.data(), count);
    out.TransformBy(Matrix, /*TransformCornerNormals=*/false);
    // An affine map is not a rotation: the normals are computed afresh.
    out.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    for (TSysVertex* v : out.Vertices) {
      TvdtMorphData& d = *MorphDataOf(v);
      d.Displacement = VectorSub3f(v->Position(), d.RestPosition);
      d.DisplacementLength = VectorLength3f(d.Displacement);
    }
    MorphReady = true;
    MessageText.clear();
  });
}
