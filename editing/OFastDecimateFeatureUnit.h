#pragma once
// The fast-decimate feature thins the model that flows through its place in
// the tree quickly, smallest facets first, down to a facet count or until
// the smallest facet is larger than a given area. It needs the model node
// above it as input: placed after another operation it does nothing.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

class TOFastDecimateFeature : public TOModelOperationFeature {
  WB_CLASS(TOFastDecimateFeature, TOModelOperationFeature)
 public:
  explicit TOFastDecimateFeature(TAssemblyForm* document = nullptr);
  // Without an input or an output model nothing runs and the rebuild fails;
  // a failure is raised behind "Fast decimate error:".
  void Rebuild() override;
  void GetTypeName(std::string& name) override { name = "Fast Decimate"; }
  // The editor is made here, not through FormClass, the first time the
  // feature is shown.
  IFeatureEditor* ShowForm() override;
  // The settings are kept in the tree; a record without a block (as older
  // trees have) loads with the defaults.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // Square millimetres: the decimation stops once the smallest facet is
  // larger.
  float fFacetArea = 0.03f;
  int32_t iFacetCount = 5000;
  bool bSelected = false;
  static void DeclareProperties(TPropertyTable<TOFastDecimateFeature>& p) {
    WB_FIELD(fFacetArea);
    WB_FIELD(iFacetCount);
    WB_FIELD(bSelected);
  }
};

void RegisterFastDecimateFeature();
