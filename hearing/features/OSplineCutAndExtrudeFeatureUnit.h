#pragma once
// The spline cut with a wall of ExtrudeSize grown from the cut rim; the
// preview shows the wall on the part cut away.

#include <memory>

#include "foundation/math/wyMath3DTypes.h"
#include "hearing/features/OSplineCutFeatureUnit.h"

class TSysEdgeVertexPtrList;

class TOSplineCutAndExtrudeFeature : public TOSplineCutFeature {
  WB_CLASS(TOSplineCutAndExtrudeFeature, TOSplineCutFeature)
 public:
  explicit TOSplineCutAndExtrudeFeature(TAssemblyForm* document = nullptr);
  ~TOSplineCutAndExtrudeFeature() override;

  std::string FormClass() const override { return "TOSplineCutAndExtrudeFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Spline cut and extrude"; }
  void CutModel() override;
  void PreviewCut() override;
  void ClearCut() override;
  // The wall grown from Boundary in the output model itself.
  virtual TSysModel* ExtrudeBoundary(const TSysEdgeVertexPtrList& Boundary);
  void SortForView() override;

  TSysModel* GetPreviewWall() const { return FWall.get(); }
  const TVector3f& GetExtrudeDirection() const { return FDirection; }

  float ExtrudeSize = 5.0f;

  static void DeclareProperties(TPropertyTable<TOSplineCutAndExtrudeFeature>& p) { WB_FIELD(ExtrudeSize); }

 private:
  std::unique_ptr<TSysModel> FWall;
  TVector3f FDirection{0, 0, 0};
};
