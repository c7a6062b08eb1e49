// The skin of the BRDF visualisation edition.

#include "skins/qt/VOSkinBRDFVisualizationUnit.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"

WB_REGISTER_CLASS(TVOSkinBRDFVisualization);

TVOSkinBRDFVisualization::TVOSkinBRDFVisualization() : TTextureEditionSkin("BRDFVisualization") {}

// All three pointers are cleared first, so without a document none of them keeps an item from an
// earlier binding.
void TVOSkinBRDFVisualization::BindTree() {
  ScannedFile = BRDF = Model1 = nullptr;
  if (TAssyForm* doc = Document()) {
    ScannedFile = FeatureOfText(*doc, "Scanned File");
    BRDF = FeatureOfText(*doc, "BRDF");
    Model1 = FeatureOfText(*doc, "Model 1");
  }
}

void TVOSkinBRDFVisualization::PrepareTree() {
  TAssyForm* doc = Document();
  if (!doc) return;
  TFeatureTreeItem* model1 = LastItemWithText(*doc, "Model 1");
  // "Model 1" is needed as the place to insert behind. A tree that already has "BRDF" gets no
  // second one.
  if (!LastItemWithText(*doc, "BRDF") && model1) {
    TObject* added = doc->AddFeature(afOBRDFMaterial, model1, "BRDF", /*asChild=*/false, /*ensureOutput=*/false);
    IFeatureInterface* material = GetFeatureInterface(added);
    if (TFeatureTreeItem* item = material ? material->GetTreeItem() : nullptr) {
      item->SetText("BRDF");
      // BindTree ran before this item existed and found nothing, so the pointer is set here;
      // ProjectionItem would otherwise return null in step 1.
      BRDF = added;
      TObject* node = doc->AddFeature(afPModel, item, "Model", /*asChild=*/false, /*ensureOutput=*/false);
      if (IFeatureInterface* f = GetFeatureInterface(node); f && f->GetTreeItem()) f->GetTreeItem()->SetText("Model 2");
    }
  }
  doc->AssignModels();
}
