#pragma once
// Registers a scanned ear impression onto a reference ear in two stages and
// carries the reference's splines onto the scan. The coarse stage fits the
// scan to the reference's distance field with the tilt between the scan's
// axis and a fixed axis of the reference limited; the optional canal stage
// refines it by ICP against a reference that holds the canal alone. The
// references are left ears: for a right ear both are mirrored in X.
//
// Neither model is moved: the caller reads CoarseMatrix, CanalMatrix (or
// their product, TotalMatrix) and SplineList, the reference's splines placed
// on the output model and hidden.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/OperationComponentUnit.h"

class TdovRegisterComponentA : public TOperationComponent {
  WB_CLASS(TdovRegisterComponentA, TOperationComponent)
  TdovRegisterComponentA();
  ~TdovRegisterComponentA() override;

  // 0 success, 1 success with a warning, -1 failure; MessageText says
  // which. A reference file that cannot be read, and a failed cut of the
  // scan at its opening, raise.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // CanalMatrix x CoarseMatrix: the coarse transform first.
  TMatrix4x4f TotalMatrix() const;

  TSysSplineList* GetSplineList() const { return SplineList.get(); }
  bool GetMirrored() const { return Mirrored; }
  void SetMirrored(bool Value) { Mirrored = Value; }
  bool GetCanalAdjustment() const { return CanalAdjustment; }
  void SetCanalAdjustment(bool Value) { CanalAdjustment = Value; }
  const std::string& GetOffsetReferenceModel() const { return OffsetReferenceModel; }
  void SetOffsetReferenceModel(const std::string& Value) { OffsetReferenceModel = Value; }
  const std::string& GetCanalReference() const { return CanalReference; }
  void SetCanalReference(const std::string& Value) { CanalReference = Value; }

  std::unique_ptr<TSysSplineList> SplineList;
  bool Mirrored = false;
  // The direction of the scan's axis; must not be zero. Normalised by Execute.
  TVector3f ModelOrientation{};
  TMatrix4x4f CoarseMatrix = IdentityMatrix4x4f;
  // Applied after CoarseMatrix; kept from the last successful canal stage.
  TMatrix4x4f CanalMatrix = IdentityMatrix4x4f;
  bool CanalAdjustment = false;
  // Non-zero: where the "CenterLineDot" spline's first point goes.
  TVector3f CentreLineDotPosition{};
  // The plane in which the scan's opening is closed, and at which it is cut.
  TVector3f CutPlanePoint{};
  TVector3f CutPlaneNormal{0, 0, 1};
  // Model files of the reference ear and of its canal.
  std::string OffsetReferenceModel;
  std::string CanalReference;

  static void DeclareProperties(TPropertyTable<TdovRegisterComponentA>& p) {
    WB_PROPERTY_RO(SplineList);
    WB_PROPERTY(Mirrored);
    WB_PROPERTY(CanalAdjustment);
    WB_PROPERTY(OffsetReferenceModel);
    WB_PROPERTY(CanalReference);
  }

 private:
  // Closes the scan's opening in the cut plane, so that the distance fit
  // sees no open rim there.
  void CloseOpening(TSysModel& Scan) const;
  // The canal stage on the coarsely placed scan; false when the run ends
  // here for want of a canal reference.
  bool AdjustCanal(TSysModel& Placed, int32_t& Result);
  // The reference's splines, carried onto the output model by the inverse
  // of TotalMatrix.
  void PlaceSplines(TSysSplineList& Reference);
  int32_t Fraction(float F) const;
};
