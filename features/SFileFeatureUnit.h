#pragma once
// The load-file source as a feature object: it reads one model file into the
// model of the model node below it.

#include <string>

#include "features/SFeatureUnit.h"

class TSFileFeature : public TSFeature {
  WB_CLASS(TSFileFeature, TSFeature)
 public:
  explicit TSFileFeature(TAssemblyForm* document = nullptr);

  // Loads the file into the output model. A missing, unreadable or
  // unsupported file empties the model, says so and fails; an empty name
  // empties the model and succeeds.
  void Rebuild() override;
  bool QueryFlag() override { return true; }
  void GetTypeName(std::string& name) override { name = "Input file"; }
  std::string FormClass() const override { return "TSFileFeatureBaseForm"; }
  void RegisterLanguageKeys(const std::string& filter) override;
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  const std::string& GetFileName() const { return FFileName; }
  // A new name marks the feature for rebuild.
  void SetFileName(const std::string& value);

  bool LookForZ3 = true;
  bool SnapSpline = false;
  bool SwapNormals = false;
  bool BringToCenter = false;
  bool RepairModel = false;
  bool ModelPreview = true;
  bool ChangeOpenModelDir = true;
  bool SetCenterOfRotation = false;

  static void DeclareProperties(TPropertyTable<TSFileFeature>& p);

 protected:
  // Whether the file could be read into the output model; Reason gets the
  // reader's why when it could not (empty when the reader said it already).
  bool LoadModel(const std::string& fileName, std::string& reason);
  // "Unable to load model" with the file's name and Reason, shown and kept
  // in the error log.
  void ReportUnableToLoad(const std::string& reason);

 private:
  std::string FFileName;
};
