#pragma once
// The shell review feature: an ear impression marked up for the shell
// maker with text notes, cutting lines and free-hand sketches per standard
// view, shown with the designed shell, its electronics and faceplate loaded
// from the order's component folder. The six standard views come from the
// dispenser order, carried into the impression's frame by the inverse of
// the feature's transform. Like the plain annotations feature it keeps its
// marks in a private model and stores none of them with the tree.

#include <memory>
#include <string>

#include "features/OFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Color.h"
#include "scanproc/ShellComponentsUnit.h"

class THollinDispenserOrder;

class TOShellAnnotationFeature : public TOFeature {
  WB_CLASS(TOShellAnnotationFeature, TOFeature)
 public:
  static constexpr TColor kComponentsModelColour = 0xBA793F;

  explicit TOShellAnnotationFeature(TAssemblyForm* document = nullptr);
  ~TOShellAnnotationFeature() override;

  void Rebuild() override;
  std::string FormClass() const override { return "TOShellAnnotationFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Annotations"; }
  bool QueryFlag() override { return true; }
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

  // False without a component folder; otherwise loads the components from
  // it and answers whether the shell itself was found.
  bool LoadComponents();
  // Frees the text and plane annotations; the sketches stay. Then rebuilds.
  void ClearAnnotations();
  // View direction I (1 to 6); the zero vector outside.
  TVector3f GetViewDirection(int32_t I) const;

  TSysObjectList* GetObjects() const;
  TSysModel* GetAnnotationModel() const { return FAnnotationModel.get(); }
  TShellComponents& Components() const { return *FComponents; }
  TSysModel* OutputMesh() const;

  // The path prefix of the component files (folder and start of the name).
  std::string ComponentFolder;
  // Not owned; supplies the six standard views.
  THollinDispenserOrder* DispenserOrder = nullptr;
  TMatrix4x4f Transform;
  TVector3f ViewDirections[6]{};

  static void DeclareProperties(TPropertyTable<TOShellAnnotationFeature>& p) { WB_PROPERTY_RO(Objects); }

 private:
  std::unique_ptr<TSysModel> FAnnotationModel;
  std::unique_ptr<TShellComponents> FComponents;
};

void RegisterShellAnnotationFeature();
