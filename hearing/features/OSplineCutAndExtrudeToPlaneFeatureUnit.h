#pragma once
// The spline cut and extrude to plane: the model is cut with the prism that
// stands on the cut curve's plane outline, and the rim is continued as a
// wall down to a floor ExtrudeSize below the curve's plane; the wall piece
// can go into the model of another model node of the tree (the extrude
// link). Without a drawn curve the input model's first curve is taken.
//
// Tree record: that of the spline cut. The published properties, in order:
// ExtrudeSize, SwapNormals, FeatureLinkExtrudeModel (the linked node's tree
// index, 0 for none, resolved once the whole tree is read),
// ApplySplineFromIModel.

#include <cstdint>
#include <memory>

#include "hearing/features/OSplineCutAndExtrudeFeatureUnit.h"

class TPModelFeature;
class TqeSplineCutAndExtrudeToPlaneComponentA;

class TOSplineCutAndExtrudeToPlaneFeature : public TOSplineCutAndExtrudeFeature {
  WB_CLASS(TOSplineCutAndExtrudeToPlaneFeature, TOSplineCutAndExtrudeFeature)
 public:
  explicit TOSplineCutAndExtrudeToPlaneFeature(TAssemblyForm* document = nullptr);
  ~TOSplineCutAndExtrudeToPlaneFeature() override;

  std::string FormClass() const override { return "TOSplineCutAndExtrudeToPlaneFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Spline cut and extrude to plane"; }
  void Rebuild() override;
  void CutModel() override;
  void PreviewCut() override;
  bool MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool MouseUp() override;
  void OpenGLDraw(int32_t mode) override;
  void ResolveReferences() override;
  void UnlinkFeature(TFeature* feature) override;

  // Only a model node becomes the link; this feature then depends on it.
  void LinkExtrudeModel(TFeature* Feature);
  void ClearExtrudeLink();
  TPModelFeature* GetExtrudeLink() const { return FExtrudeLink; }

  // The linked node's tree index; 0 without link or document.
  uint16_t GetFeatureLinkExtrudeModel() const;
  // Kept until ResolveReferences; 0 drops the link.
  void SetFeatureLinkExtrudeModel(uint16_t Value);
  bool GetSwapNormals() const { return SwapNormals; }
  void SetSwapNormals(bool Value) { SwapNormals = Value; }
  bool GetApplySplineFromIModel() const { return ApplySplineFromIModel; }
  void SetApplySplineFromIModel(bool Value) { ApplySplineFromIModel = Value; }

  TqeSplineCutAndExtrudeToPlaneComponentA& GetCutComponent() const { return *FComponent; }
  // The prism of the last cut or preview, for drawing; nil when none.
  TSysModel* PrismReference = nullptr;

  bool SwapNormals = false;
  bool ApplySplineFromIModel = true;

  static void DeclareProperties(TPropertyTable<TOSplineCutAndExtrudeToPlaneFeature>& p) {
    WB_PROPERTY(SwapNormals);
    WB_PROPERTY(FeatureLinkExtrudeModel);
    WB_PROPERTY(ApplySplineFromIModel);
  }

 private:
  void SetUpComponent();

  std::unique_ptr<TqeSplineCutAndExtrudeToPlaneComponentA> FComponent;
  TPModelFeature* FExtrudeLink = nullptr;
  uint16_t FPendingLink = 0;
};

void RegisterSplineCutAndExtrudeToPlaneFeature();
