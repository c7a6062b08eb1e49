#pragma once
// The compare form: an operation feature of the older design whose form is
// the feature. It tells whether the model flowing through its place in the
// tree equals a reference model node picked on its settings tab, and passes
// the model on unchanged. The regression trees of the built-in test suite
// read its result after loading a tree.
//
// Equal means: the same counts and, side by side in list order, every
// vertex and facet corner within 1e-6; or, failing that, the same counts
// and every vertex with its own twin in the reference at exactly the same
// position, in any order. The result is not stored: a loaded tree shows
// "Compare result: N/A" until the feature is rebuilt.

#include <cstdint>
#include <string>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QGroupBox;
class QLabel;
class QListWidget;
class TFeatureTreeItem;
class TSysModel;
class TTreeFileReadContext;

class TOCompareFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOCompareFeatureForm, TOFeatureForm)

 public:
  // The results, as the test suite reads them.
  static constexpr int32_t kCompareUnknown = -1;
  static constexpr int32_t kCompareNotEqual = 0;
  static constexpr int32_t kCompareEqual = 1;

  explicit TOCompareFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOCompareFeatureForm() override;

  void Rebuild() override;
  // A model node picked on the settings tab (or while the form is hidden)
  // becomes the reference in place of the one before; the form becomes its
  // dependant.
  void AddFeatureLink(TFeatureTreeItem* item) override;

  int32_t GetCompareResult() const { return FResult; }
  // The reference node while its link counts; nil otherwise.
  TFeatureTreeItem* ReferenceItem() const;

  // Whether Input equals Reference as the rebuild decides it.
  static bool ModelsCompareEqual(TSysModel& reference, TSysModel& input, TGauge* gauge);

  // The stored link, parked by the record reader until the tree is read.
  int32_t ParkedReference = 0;
  void ResolveParkedReference(const TTreeFileReadContext& context);

  QGroupBox* GroupBoxCompare = nullptr;
  QLabel* CompareResult = nullptr;
  QListWidget* ListBoxCompareModels = nullptr;

 private:
  void ShowResult();

  TFormLink FReference;
  int32_t FResult = kCompareUnknown;
};

// Makes the form known to the document's factory and its record (kind
// afOCompare) to the tree file.
void RegisterCompareForm();
