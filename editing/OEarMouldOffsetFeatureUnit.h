#pragma once
// The ear-mould offset feature works on an opened ear impression: three
// control points on it give a plane, the editor previews an offset surface
// of the impression and a disc of the opening's size on that plane, and the
// rebuild closes the gap between the impression's two main openings with a
// loft. Nothing is built without a linked fillet feature.

#include <cstdint>
#include <memory>
#include <string>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/selection/voSelectionComponentA.h"

class TssaClosestSelection;
class TSysEdgeVertexPtrList;

class TOEarMouldOffsetFeature : public TOModelOperationFeature {
  WB_CLASS(TOEarMouldOffsetFeature, TOModelOperationFeature)
 public:
  explicit TOEarMouldOffsetFeature(TAssemblyForm* document = nullptr);
  ~TOEarMouldOffsetFeature() override;

  void Rebuild() override;
  std::string FormClass() const override { return "TOEarMouldOffsetFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Ear mould offset"; }
  // Prepares the work model and the plane from the control points before
  // the editor shows.
  IFeatureEditor* ShowForm() override;

  // Version 2: the property block, the link's 16-bit tree index (0 for
  // none), then the control points' stream form. Version 1 blocks carry no
  // control points.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // A fillet feature replaces the earlier link (which is released); other
  // features are not taken. A visible editor shows the new link.
  void LinkFeature(TFeature* feature) override;
  void UnlinkFeature(TFeature* feature) override;
  void ClearLink();
  void ResolveReferences() override;
  // The link while it is still among the inputs (the document may drop an
  // input without telling the feature).
  TFeature* GetLink() const;
  uint16_t GetLinkIndex() const;

  // The work model := a copy of the input with its links and boundaries.
  void PrepareWorkModel();
  // The plane of the three control points (unless Automatic) and the
  // opening's radius around the plane point; nothing without a boundary.
  void ComputePlane(bool automatic);
  // The preview surface; a failure leaves no patch and is not reported.
  void BuildOffsetPatch();
  // The loft between the output's longest opening and the one nearest it.
  void LoftOpenings(TSysModel& output);

  // Control points.
  int32_t BallCount() const;
  TssaClosestSelection* Ball(int32_t index) const;
  // A stored ray, evaluated on Model; the new point, nil when none.
  TssaClosestSelection* AddBall(TSysModel& model, const TVector3f& origin, const TVector3f& direction);
  void DeleteBall(int32_t index);
  void ClearBalls();

  float GetSurfaceOffset() const { return FSurfaceOffset; }
  void SetSurfaceOffset(float value);
  float GetPlaneOffset() const { return FPlaneOffset; }
  void SetPlaneOffset(float value);

  bool FixedControlPointRadius = false;
  float ControlPointRadius = 1.0f;
  bool Debug = false;
  std::unique_ptr<TvoSelectionComponentA> ControlPoints;
  static void DeclareProperties(TPropertyTable<TOEarMouldOffsetFeature>& p) {
    WB_FIELD_RO(ControlPoints);
    WB_PROPERTY(SurfaceOffset);
    WB_PROPERTY(PlaneOffset);
    WB_FIELD(FixedControlPointRadius);
    WB_FIELD(ControlPointRadius);
    WB_FIELD(Debug);
  }

  std::unique_ptr<TSysModel> WorkModel;
  std::unique_ptr<TSysModel> OffsetPatch;
  TSysEdgeVertexPtrList* PatchBoundary = nullptr;
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};
  float BoundaryRadius = 0;

 private:
  void BuildOffset(TSysModel& output);
  // The control points replayed on the work model.
  void ReplayControlPoints();
  TSysModel* Source() const;

  float FSurfaceOffset = 1.0f;
  float FPlaneOffset = 0.0f;
  TFeature* FLink = nullptr;
  uint16_t FPendingIndex = 0;
};

void RegisterEarMouldOffsetFeature();
