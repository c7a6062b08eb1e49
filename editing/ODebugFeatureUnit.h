#pragma once
// The debug feature adds Gaussian noise to the model that flows through its
// place in the tree: every vertex (or only the selected ones) moves by three
// independent normal draws, for tests of the operations behind it. The draws
// start from the feature's own seed at every rebuild, so that a rebuild
// repeats its result.

#include <cstdint>

#include "features/OModelOperationFeatureUnit.h"

class TODebugFeature : public TOModelOperationFeature {
  WB_CLASS(TODebugFeature, TOModelOperationFeature)
 public:
  explicit TODebugFeature(TAssemblyForm* document = nullptr);
  // The output becomes a noisy copy of the input. A failure leaves the
  // output a plain copy again and is raised behind "Unable to rebuild Debug
  // feature: ".
  void Rebuild() override;
  std::string FormClass() const override { return "TODebugFeatureBaseForm"; }
  // The settings are kept in the tree; a record without a block (as older
  // trees have) loads with the defaults.
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // Moves each vertex in list order by (gx, gy, gz), drawn in that order;
  // with OnlySelected only the vertices that are selected or have a
  // selected facet. Builds the vertex-facet links; the normals are
  // recomputed afterwards.
  void AddGaussianNoise(TSysModel& model) const;

  long double MeanGauss = 0;
  long double StdGauss = 0.02L;
  bool OnlySelected = false;
  static void DeclareProperties(TPropertyTable<TODebugFeature>& p) {
    WB_FIELD(MeanGauss);
    WB_FIELD(StdGauss);
    WB_FIELD(OnlySelected);
  }

  // Where the draws of every rebuild start.
  uint32_t NoiseSeed = 20121;
};

void RegisterDebugFeature();
