#pragma once
// Merges a registered die (the linked model) into the cast scan (a copy of
// the input): the cast's surface under the die is cut away and the die's
// mesh appended, or with OnlyRemoveOverlappingMesh only the cut is made.

#include <cstdint>
#include <string>

#include "features/OModelLinkFeatureUnit.h"

class TOTeethScanMergeFeature : public TOModelLinkFeature {
  WB_CLASS(TOTeethScanMergeFeature, TOModelLinkFeature)
 public:
  explicit TOTeethScanMergeFeature(TAssemblyForm* document = nullptr) : TOModelLinkFeature(document) {}

  // Failures raise "Merge error:" + the caught message.
  void Rebuild() override;
  std::string FormClass() const override { return "TOTeethScanMergeFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Teeth Scan Merge"; }

  float fRejectDist = 2.0f;  // NOLINT(readability-identifier-naming)
  bool OnlyRemoveOverlappingMesh = false;
  // The merge computes no figure; the editor shows 0.
  float RegisterError = 0;

  static void DeclareProperties(TPropertyTable<TOTeethScanMergeFeature>& p);
};

void RegisterTeethScanMergeFeature();
