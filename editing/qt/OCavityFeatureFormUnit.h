#pragma once
// The cavity operation form: the feature that combines the model flowing
// through its place in the tree with up to five model nodes dropped on it,
// one after the other, by "And", "Or" or "Sub"; on the tab "HA1" a dropped
// transform places a top model below which the cut stays. The shell skin
// unlinks the models and the transform through the operations below.

#include <array>
#include <cstdint>
#include <string>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OCavityOperationUnit.h"
#include "editing/OperationFormLinksUnit.h"
#include "features/HearingShellFormServicesUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QComboBox;
class QListWidget;
class TFeatureTreeItem;
class TPBNumEdit;
class TTreeFileReadContext;

class TOCavityFeatureForm : public TOFeatureForm,
                            public IHearingShellLinkedModels,
                            public IHearingShellStepLinks,
                            public IHearingShellCutCache {
  Q_OBJECT
  WB_CLASS(TOCavityFeatureForm, TOFeatureForm)

 public:
  static constexpr int32_t kSlots = TOCavityOperation::kSlots;
  // The tabs of TC1, by index.
  enum TTab : int32_t { tabSettings, tabGeneral, tabHA1 };

  explicit TOCavityFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOCavityFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // A model node on the Settings tab takes the first free slot, once; a
  // transform form on the tab "HA1", or a transformation feature on any
  // tab, replaces the top-model transform. Other drops are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void TC1Change(int index);
  // The Delete key (46) in either list removes the selected lines of the
  // cavity-model list with their links.
  void ListBoxCavityModelsKeyDown(int32_t key);
  void RemoveSelectedCavityModels();
  // Every occupied slot unlinked, then the list emptied.
  void UnlinkAllCavityModels();
  void ClearStepLinks() override { UnlinkAllCavityModels(); }
  // The cutter's intersections and small collision items of the last run.
  void ClearCutCaches() override;
  // The list emptied, then the slots unlinked up to the first free one.
  void ClearCavityModelList();
  // IHearingShellLinkedModels: the cavity-model list cleared.
  void ClearLinkedModels() override { ClearCavityModelList(); }
  // Both transform references unlinked; the list keeps its line.
  void UnlinkTopModelTransform();

  int32_t GetTypeIndex() const;
  void SetTypeIndex(int32_t index);
  TCavitySettings Settings() const;
  TOCavityOperation& Operation() { return FOperation; }

  // The references while their items are still in the tree; nil otherwise.
  TFeatureTreeItem* CavityModelItem(int32_t slot) const;
  TFeatureTreeItem* TopModelTransformItem() const;
  TFeatureTreeItem* TopModelTransformationItem() const;

  // The tree file's stored references, parked until the whole tree is read.
  std::array<int32_t, kSlots> ParkedCavityModels{};
  int32_t ParkedTopModelTransform = 0;
  void ResolveParkedReferences(const TTreeFileReadContext& context);

  QComboBox* ComboBoxType = nullptr;
  QListWidget* ListBoxCavityModels = nullptr;
  QCheckBox* ChBoxCleanAfterCavity = nullptr;
  QCheckBox* CheckBox_watertight = nullptr;  // NOLINT(readability-identifier-naming)
  QWidget* PanelHA1 = nullptr;
  QCheckBox* ChBoxEnableCuttingLimits = nullptr;
  QListWidget* ListBoxTopModelTransformRef = nullptr;
  TPBNumEdit* EditExtraMargin = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowTopModelTransform(TFeatureTreeItem* item);
  // The placed top model when a transform is linked.
  bool TopModel(TCavityTopModel& top) const;

  TOCavityOperation FOperation;
  std::array<TFormLink, kSlots> FCavityModels{};
  TFormLink FTopModelTransform;
  TFormLink FTopModelTransformation;
};

// Makes the form known to the document's factory and its record (kind
// afOCavity) to the tree file.
void RegisterCavityForm();
