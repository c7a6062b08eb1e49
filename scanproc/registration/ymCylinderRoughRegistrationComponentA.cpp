/*
 * Finds a first placement of the moving model on a cylindrical part of the reference, from one
 * picked point. Execute can narrow both models to marked facets, shifts the reference vertices
 * along their normals, and fits a line through the shifted points as the cylinder's axis. The
 * moving part is then turned and shifted onto that axis, and Transform records the move.
 * MovingWork points either to the owned part or to the output model itself.
 */
#include "scanproc/registration/ymCylinderRoughRegistrationComponentA.h"

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/PointerList.h"
#include "scanproc/registration/ymFitLineUnit.h"

WB_REGISTER_CLASS(TymCylinderRoughRegistrationComponentA);

namespace {

constexpr float kMinSeparation = 3.0f;
constexpr float kTolerance = 0.2f;
// Picked points closer to the origin than this count as not picked.
constexpr double kNoPickSq = 1e-8;

}  // namespace

TymCylinderRoughRegistrationComponentA::TymCylinderRoughRegistrationComponentA()
    : ReferenceWork(std::make_unique<TSysModel>()), MovingOwned_(std::make_unique<TSysModel>()) {
  MovingWork = MovingOwned_.get();
}

TymCylinderRoughRegistrationComponentA::~TymCylinderRoughRegistrationComponentA() = default;

int32_t TymCylinderRoughRegistrationComponentA::Execute() {
  SetProgressPercent(0);
  if (OModel == nullptr) {
    SetProgressPercent(100);
    return 1;
  }
  // An earlier run may have released the owned part to work on the output directly, so it is made
  // again before use.
  if (!MovingOwned_) MovingOwned_ = std::make_unique<TSysModel>();
  MovingWork = MovingOwned_.get();
  const TVector3d dest = Vector3fTo3d(DestMatchPoint);
  const bool picked = VectorDot3d(dest, dest) > kNoPickSq;
  // Old marks on the reference are cleared first, so that only facets around this pick count: a
  // SelectDiameter of 10 collects within 5. The output is marked whole.
  if (picked && ReferenceModel) {
    // The marks stay on both models: the fine registration works on them.
    ReferenceModel->Facets.AndFlags(~vfSelected);
    TList near;
    ReferenceModel->Facets.GetSearchCube()->CollectInRadius(DestMatchPoint, near,
                                                            static_cast<float>(SelectDiameter / 2));
    for (int32_t i = 0; i < near.Count(); ++i) static_cast<TSysFacet*>(near.List()[i])->Flags |= vfSelected;
    for (TSysFacet* f : OModel->Facets) f->Flags |= vfSelected;
  }
  if (OnlySelectedFacets) {
    MovingWork->AssignSelected(*OModel, 0, /*ClearVertexMarks=*/true);
    if (ReferenceModel) ReferenceWork->AssignSelected(*ReferenceModel, 0, /*ClearVertexMarks=*/true);
  }
  if (MovingWork->Vertices.Count == 0) {
    // With no separate part to move, MovingWork becomes the output, and the transform below moves
    // that model in place.
    MovingOwned_.reset();
    MovingWork = OModel;
  }
  if (ReferenceWork->Vertices.Count == 0 && ReferenceModel) ReferenceWork->Assign(*ReferenceModel);
  MovingWork->BuildVertexFacetLinks(/*UsePool=*/true);
  Transform = IdentityMatrix4x4f;
  if (!picked) return 0;

  // The normals need the links also when the work part is a plain copy.
  ReferenceWork->BuildVertexFacetLinks(/*UsePool=*/true);
  TSysModel cloud;
  for (TSysVertex* v : ReferenceWork->Vertices) {
    TVector3f n{};
    EstimateVertexNormalWeighted(v, vnwAngle, n);
    // Where Offset equals the radius and normals point outward, wall points fall onto the axis:
    // (2, 0, 0) with normal (1, 0, 0) and Offset 2 becomes (0, 0, 0).
    cloud.AddVertex(VectorSub3f(v->Position(), VectorScale3f(n, static_cast<float>(Offset))));
  }
  TVector3f a{}, d{};
  FitLineRansac(cloud, a, /*OnlyMarked=*/false, d, kMinSeparation, kTolerance);
  // A line has no preferred sense, so the direction is turned towards +Y to keep the model from
  // being placed upside down.
  if (d.Y < 0) d = VectorScale3f(d, -1.0f);
  const TVector3d ad = Vector3fTo3d(a), dd = Vector3fTo3d(d);
  // The pick is projected onto the axis: for a line through the origin along +Y, (1, 5, 0) gives
  // (0, 5, 0).
  AxisPoint = Vector3dTo3f(VectorAdd3d(ad, VectorScale3d(dd, VectorDot3d(VectorSub3d(dest, ad), dd))));

  // Turns +Y onto the axis and puts the origin on it.
  TMatrix4x4d m = RotationBetweenVectors4x4d(dd, {0, 1, 0});
  m[0].W = AxisPoint.X;
  m[1].W = AxisPoint.Y;
  m[2].W = AxisPoint.Z;
  const TMatrix4x4f mf = Matrix4x4dTo4x4f(m);
  MovingWork->TransformBy(mf, /*TransformCornerNormals=*/true);
  Transform = MatrixMultiply4x4f(mf, Transform);
  SetProgressPercent(100);
  return 0;
}
