#pragma once
// The append operation form: the feature that adds copies of the models of
// model nodes dropped on it (forty of each design) to the model flowing
// through its place in the tree. With "Ignore Rebuild State" it rebuilds
// even while a linked node still waits for its own rebuild.

#include <array>
#include <cstdint>
#include <string>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QListWidget;
class TFeatureTreeItem;
class TTreeFileReadContext;

class TOAppendFeatureForm : public TOFeatureForm, public IHearingShellStepLinks {
  Q_OBJECT
  WB_CLASS(TOAppendFeatureForm, TOFeatureForm)

 public:
  static constexpr int32_t kSlots = 40;

  explicit TOAppendFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOAppendFeatureForm() override;

  void Rebuild() override;
  // On the Settings tab a model node of either design takes the first empty
  // slot of its list, once; anything else is ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // Every link dropped, model nodes of the older design first.
  void ClearLinks();
  void ClearStepLinks() override { ClearLinks(); }

  bool GetIgnoreRebuildState() const { return FIgnoreRebuildState; }
  void SetIgnoreRebuildState(bool value) { FIgnoreRebuildState = value; }
  static void DeclareProperties(TPropertyTable<TOAppendFeatureForm>& p);

  // The linked items while they are still in the tree; nil otherwise.
  // Forms is the list of the older design's model nodes.
  TFeatureTreeItem* LinkedItem(bool forms, int32_t slot) const;

  // The tree file's stored references, parked until the whole tree is read.
  std::array<int32_t, kSlots> ParkedForms{};
  std::array<int32_t, kSlots> ParkedObjects{};
  void ResolveParkedReferences(const TTreeFileReadContext& context);

  QListWidget* ListBoxAppendModels = nullptr;
  QCheckBox* ChBoxIgnoreRebuildState = nullptr;

 private:
  std::array<TFormLink, kSlots> FForms{};
  std::array<TFormLink, kSlots> FObjects{};
  bool FIgnoreRebuildState = false;
};

// Makes the form known to the document's factory and its record (kind
// afOAppend) to the tree file.
void RegisterAppendForm();
