#pragma once
// The save-model operation form: the feature that writes the model flowing
// through its place in the tree to the named file on every rebuild, in the
// format the extension chooses. Its output is a plain copy of its input; the
// file is its only product. Model nodes and transform features dropped on it
// are written into a VRML file beside the model. The shoe-last editions show
// a compact "Save model before closing?" panel for a normal user, the
// editions 26 and 27 a compact file-name panel.

#include <array>
#include <functional>
#include <string>

#include "editing/OSaveModelOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TPBNumEdit;
class QGroupBox;

class TOSaveModelFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOSaveModelFeatureForm, TOFeatureForm)

 public:
  static constexpr int32_t kLinkSlots = 10;
  // A linked tree item and the feature it held when it was linked.
  struct TLink {
    TFeatureTreeItem* Item = nullptr;
    TObject* Feature = nullptr;
  };

  explicit TOSaveModelFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                  QWidget* window = nullptr);
  ~TOSaveModelFeatureForm() override;

  void Rebuild() override;
  // A model node goes into the model links, a transform feature into the
  // transform links: the first empty slot, once; anything else is ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void btnClearClick();
  void btnClearTransformsClick();
  void BtnBrowseClick();
  void TC1Change(int index);
  void btnSorvikSkinYesClick();
  void btnSorvikSkinNoClick();
  // Scales Model in place about the origin through the form's component.
  void ScaleModel(TSysModel& model, float factor) { FOperation.ScaleModel(model, factor); }

  // The settings as the controls hold them.
  TSaveModelSettings Settings() const;
  const std::array<TLink, kLinkSlots>& LinkedModels() const { return FLinkedModels; }
  const std::array<TLink, kLinkSlots>& LinkedTransforms() const { return FLinkedTransforms; }
  // The tree-file reader parks the stored references here; the reference
  // pass links them.
  std::array<int32_t, kLinkSlots> ParkedModels{};
  std::array<int32_t, kLinkSlots> ParkedTransforms{};
  TOSaveModelOperation& Operation() { return FOperation; }

  bool GetIgnoreRebuildState() const { return FIgnoreRebuildState; }
  void SetIgnoreRebuildState(bool value) { FIgnoreRebuildState = value; }
  static void DeclareProperties(TPropertyTable<TOSaveModelFeatureForm>& p);

  // Set by the shoe-last workflows.
  bool SaveBeforeClose = false;
  std::function<void()> OnSaveYes;
  std::function<void()> OnSaveNo;
  // The browse dialog's filter, and the extension a chosen name without
  // one gets (none when empty); a skin that saves one format narrows them.
  std::string SaveDialogFilter;
  std::string SaveDialogDefaultExt;

  QLineEdit* EditFileName = nullptr;
  QPushButton* BtnBrowse = nullptr;
  QCheckBox* ChBoxOverWrite = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QGroupBox* GroupVRML = nullptr;
  QListWidget* ListBoxVRMLmodels = nullptr;
  QPushButton* btnClear = nullptr;
  QCheckBox* chboxScaleModel = nullptr;
  TPBNumEdit* editScalingFactor = nullptr;
  QCheckBox* chboxSaveModel = nullptr;
  QCheckBox* chboxVRMLforDimensions = nullptr;
  QListWidget* ListBoxVRMLTransforms = nullptr;
  QPushButton* btnClearTransforms = nullptr;
  QCheckBox* chboxCompressedVRML = nullptr;
  QWidget* PanelSorvikSkin = nullptr;
  QPushButton* btnSorvikSkinYes = nullptr;
  QPushButton* btnSorvikSkinNo = nullptr;
  QWidget* PanelOsmarSkin = nullptr;
  QLineEdit* EditOsmarFile = nullptr;
  QPushButton* BtnOsmarBrowse = nullptr;
  QPushButton* BtnOsmarOK = nullptr;

 protected:
  void FormShow() override;

 private:
  // The item when it still holds the feature it was linked with.
  TFeatureTreeItem* LiveItem(const TLink& link) const;
  TSaveModelLinks CollectLinks() const;
  void DropLinks(std::array<TLink, kLinkSlots>& links, QListWidget* list);
  void ArrangeEditionPanels();

  TOSaveModelOperation FOperation;
  std::array<TLink, kLinkSlots> FLinkedModels{};
  std::array<TLink, kLinkSlots> FLinkedTransforms{};
  bool FIgnoreRebuildState = false;
};

// Makes the form known to the document's factory and its record (kind
// afOSaveModel) to the tree file.
void RegisterSaveModelForm();
