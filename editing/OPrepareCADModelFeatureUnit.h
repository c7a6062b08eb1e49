#pragma once
// The prepare-CAD-model feature passes the model that flows through its
// place in the tree on as a plain copy; the method it keeps (decimate or
// refine) is chosen in its editor and stored with the tree, but not applied.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

WB_ENUM(TPrepareCADModelMethod, uint8_t, pcmm_Decimate, pcmm_Refine);

class TOPrepareCADModelFeature : public TOModelOperationFeature {
  WB_CLASS(TOPrepareCADModelFeature, TOModelOperationFeature)
 public:
  explicit TOPrepareCADModelFeature(TAssemblyForm* document = nullptr);
  // The output becomes a copy of the input; without an output model the
  // rebuild fails. Nothing is caught.
  void Rebuild() override;
  std::string FormClass() const override { return "TOPrepareCADModelFeatureBaseForm"; }
  // Without an editor of its own a passing one registers the editor's texts.
  void RegisterLanguageKeys(const std::string& filter) override;
  // Version 1: the property block alone.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  TPrepareCADModelMethod Method = pcmm_Decimate;
  static void DeclareProperties(TPropertyTable<TOPrepareCADModelFeature>& p) { WB_FIELD(Method); }
};

void RegisterPrepareCADModelFeature();
