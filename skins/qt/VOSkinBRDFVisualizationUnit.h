#pragma once
// The skin of the BRDF visualisation edition (13), the texture projection
// skin's twin (skins/qt/VOSkinTextureProjectionUnit.h): its second step
// edits the BRDF material "BRDF", which it adds behind "Model 1" (with the
// model node "Model 2") to a tree that has none, and choosing the scanned
// file shows that model.

#include "skins/qt/VOSkinTextureProjectionUnit.h"

class TVOSkinBRDFVisualization : public TTextureEditionSkin {
  WB_CLASS(TVOSkinBRDFVisualization, TTextureEditionSkin)
 public:
  TVOSkinBRDFVisualization();
  void BindTree() override;
  // A tree without "BRDF" that has "Model 1" gets the BRDF material "BRDF"
  // and the model node "Model 2" behind it.
  void PrepareTree();

  TObject* BRDF = nullptr;
  TObject* Model1 = nullptr;

 protected:
  void PrepareAfterBinding() override { PrepareTree(); }
  TObject* ProjectionItem() const override { return BRDF; }
  bool ExpandsScannedFile() const override { return true; }
};
