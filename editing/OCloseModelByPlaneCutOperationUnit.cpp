#include "editing/OCloseModelByPlaneCutOperationUnit.h"

#include <memory>

#include "editing/FeatureMatrixUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "meshops/ivCloseModelByPlaneCutComponentA.h"
#include "meshops/wyCloseModelComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

// The scratch marks the components leave on the elements.
constexpr uint32_t kKeepFlags = 63;
// Shorter written normals mean the owner wrote no plane.
constexpr float kLeastNormal = 0.01f;

}  // namespace

bool TOCloseModelByPlaneCutOperation::TakePlane() {
  if (!Settings.UseTransform) {
    if (!PlaneCut) return false;
    PlanePoint = PlaneCut->PlanePoint;
    PlaneNormal = PlaneCut->PlaneNormal;
    return true;
  }
  if (Transform) {
    TMatrix4x4f m;
    Transform->GetMatrix(m);
    PlanePoint = PointTransform4x4f({0, 0, 0}, m);
    PlaneNormal = VectorRotate4x4f({0, 1, 0}, m);
    return true;
  }
  // Written fields: a normal is what makes them a plane (any point will do,
  // the origin or one equal to the normal included).
  return VectorLength3f(PlaneNormal) > kLeastNormal;
}

bool TOCloseModelByPlaneCutOperation::Run(TSysModel& output, TSysModel* input) {
  if (Settings.DoNothing || !TakePlane()) return false;
  if (Settings.UseTransform) {
    // The loft's reference is the model as it came in.
    std::unique_ptr<TSysModel> temporary;
    if (!input) {
      temporary = std::make_unique<TSysModel>();
      temporary->Assign(output);
    }
    TwyCloseModelComponentA close;
    close.IModel = nullptr;
    close.OModel = &output;
    close.LoftOffset = Settings.LoftOffset;
    close.BoundaryCutOffset = Settings.BoundaryOffset;
    close.PlanePoint = VectorAdd3f(PlanePoint, VectorScale3f(VectorNormalize3f(PlaneNormal), Settings.Offset));
    close.PlaneNormal = PlaneNormal;
    close.ReferenceObject = Settings.Penalty ? (input ? input : temporary.get()) : nullptr;
    if (close.Execute() == -1) throw Exception(close.MessageText);
    return true;
  }
  TivCloseModelByPlaneCutComponentA close;
  close.IModel = nullptr;
  close.OModel = &output;
  close.PlanePoint = PlanePoint;
  close.PlaneNormal = PlaneNormal;
  close.Offset = Settings.Offset;
  if (close.Execute() == -1) throw Exception(close.MessageText);
  output.Facets.AndFlags(kKeepFlags);
  output.Vertices.AndFlags(kKeepFlags);
  // The edge records the cut left point at facets that may be gone.
  output.FreeEdgeList();
  return true;
}
