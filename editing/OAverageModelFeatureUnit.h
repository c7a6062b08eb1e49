#pragma once
// The average-model feature builds the mean shape of a set of model files on
// the mesh of its input: the input is morphed onto every file in turn (each
// file decimated to the input's size and optionally registered onto it
// first), and each output vertex goes to the mean of its morphed positions.
// The morphs keep the input's vertices and their order, so the positions
// correspond one to one; the editor blends between input and average.

#include <cstdint>
#include <memory>
#include <string>

#include "editing/OModelFileListFeatureUnit.h"

class TpuMorphComponentA;

class TOAverageModelFeature : public TOModelFileListFeature {
  WB_CLASS(TOAverageModelFeature, TOModelFileListFeature)
 public:
  explicit TOAverageModelFeature(TAssemblyForm* document = nullptr);
  ~TOAverageModelFeature() override;

  // Failures raise "Morph error:" + the message. A file that cannot be read
  // or morphed is marked "Error! ;" and left out of the mean; the others
  // get the time they took. Succeeds when at least one file was averaged;
  // with none the output is a copy of the input.
  void Rebuild() override;
  std::string FormClass() const override { return "TOAverageModelFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Average Model"; }

  TpuMorphComponentA& MorphComponent() const { return *FMorphComponent; }

  bool PreRegister = true;
  double RebuildTime = 0;
  float ErrorAngle = 140.0f;
  static void DeclareProperties(TPropertyTable<TOAverageModelFeature>& p) {
    WB_FIELD(PreRegister);
    WB_FIELD(RebuildTime);
    WB_FIELD(ErrorAngle);
  }

  int32_t AveragedCount = 0;

 private:
  std::unique_ptr<TpuMorphComponentA> FMorphComponent;
};

void RegisterAverageModelFeature();
