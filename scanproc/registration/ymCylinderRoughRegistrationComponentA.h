#pragma once
// Rough placement of an implant post's CAD model (axis along +Y through its
// origin) onto a scanned post of known radius: the scanned surface is moved
// inward by the radius along its vertex normals, so that the wall's points
// collapse onto the post's axis, a line is fitted to them by random sampling,
// and the model is turned and moved so that its +Y axis lies on that line at
// the axis point nearest to the point picked on the scan. The result is the
// start transform of the fine registration.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysModel;

class TymCylinderRoughRegistrationComponentA : public TOperationComponent {
  WB_CLASS(TymCylinderRoughRegistrationComponentA, TOperationComponent)
  TymCylinderRoughRegistrationComponentA();
  ~TymCylinderRoughRegistrationComponentA() override;

  // 1 without output model (progress 100, no message), otherwise 0.
  // Exceptions are passed on. With a picked point the reference facets
  // near it and every output facet keep flag bit 0 for the fine stage.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The model the transform is applied to: a copy of the output's marked
  // part (owned), or the output itself.
  TSysModel* MovingWork = nullptr;
  // The part of the reference the line was fitted to.
  std::unique_ptr<TSysModel> ReferenceWork;
  TVector3f AxisPoint{};
  double SelectDiameter = 12.0;
  // The post's radius.
  double Offset = 1.8;
  TSysModel* ReferenceModel = nullptr;
  TVector3f DestMatchPoint{};
  bool OnlySelectedFacets = false;
  TMatrix4x4f Transform = IdentityMatrix4x4f;

  static void DeclareProperties(TPropertyTable<TymCylinderRoughRegistrationComponentA>& p) {
    WB_FIELD(SelectDiameter);
    WB_FIELD(Offset);
    WB_FIELD(OnlySelectedFacets);
  }

 private:
  std::unique_ptr<TSysModel> MovingOwned_;
};
