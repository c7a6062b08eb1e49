#pragma once
// The annotations feature: text notes pinned on the scanned model flowing
// through its place in the tree. The notes live in a private model of the
// feature and are copied into the output model by every rebuild; they are
// not stored with the tree (the feature writes an empty property block).

#include <memory>
#include <string>

#include "features/OFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"

// Removes and frees every text annotation (point and plane annotations
// included) of List; other objects stay.
void RemoveTextAnnotations(TSysObjectList& List);

class TOAnnotationsFeature : public TOFeature {
  WB_CLASS(TOAnnotationsFeature, TOFeature)
 public:
  explicit TOAnnotationsFeature(TAssemblyForm* document = nullptr);
  ~TOAnnotationsFeature() override;

  // The output becomes a copy of the input with a clone of every
  // annotation; a failure is reported as "Unable to handle annotations".
  void Rebuild() override;
  std::string FormClass() const override { return "TOAnnotationsFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Annotations"; }
  // Clears the output-shows-annotations flag.
  bool QueryFlag() override;
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // Frees every text annotation, then rebuilds.
  void ClearAnnotations();
  TSysObjectList* GetObjects() const;
  TSysModel* GetAnnotationModel() const { return FAnnotationModel.get(); }
  TSysModel* OutputMesh() const;

  // Set by a successful rebuild: the output model holds clones of the
  // annotations, which the editor must not draw a second time.
  bool OutputShowsAnnotations = false;

  static void DeclareProperties(TPropertyTable<TOAnnotationsFeature>& p) { WB_PROPERTY_RO(Objects); }

 private:
  std::unique_ptr<TSysModel> FAnnotationModel;
};

void RegisterAnnotationsFeature();
