#pragma once
// The scanner-texture feature turns the picture that the body scanner left
// in the model as its one sketch into the model's texture: the picture is
// laid flat on the model's X/Y plane with the model's origin at its centre,
// one picture pixel covering a given size in millimetres.

#include "features/OModelOperationFeatureUnit.h"

class TOTavorApplyTextureFeature : public TOModelOperationFeature {
  WB_CLASS(TOTavorApplyTextureFeature, TOModelOperationFeature)
 public:
  explicit TOTavorApplyTextureFeature(TAssemblyForm* document = nullptr);
  void Rebuild() override;
  std::string FormClass() const override { return "TOTavorApplyTextureFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Tavor texture"; }
  // The setting is kept in the tree; a record without a block (as older
  // trees have) loads with the default.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // The model's one sketch must hold one picture, of a texture handler the
  // model shares (a model without a handler takes the document renderer's);
  // otherwise "Unable to locate image texture", "Invalid texture image" (no
  // picture, or MMperPixel not above 0.00001) or "Invalid texture handler"
  // is raised, and the model is left as it was. Then the picture becomes
  // the model's only texture, its facets get coordinates by the planar
  // projection, texturing is on, the colour white, and the sketch goes.
  void ApplyScannerTexture(TSysModel& model);

  float MMperPixel = 0.25f;
  static void DeclareProperties(TPropertyTable<TOTavorApplyTextureFeature>& p) { WB_FIELD(MMperPixel); }
};

void RegisterTavorApplyTextureFeature();
