#pragma once
// The multiple-purpose operation form: the feature that converts every
// compressed model (".z3") in the folder of a linked file source to binary
// STL beside it, and passes on the last model converted (the model from
// above without a link or without such files).

#include <string>
#include <vector>

#include "editing/OSmallOperationsUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QListWidget;
class TFeatureTreeItem;

class TOMultiplePurposeFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOMultiplePurposeFeatureForm, TOFeatureForm)

 public:
  explicit TOMultiplePurposeFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TOMultiplePurposeFeatureForm() override;

  void Rebuild() override;
  // A file source (kind afSFile) dropped while the Settings page shows (or
  // the form is hidden) becomes the linked feature; others are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // The linked file source while it is still in the tree; nil otherwise.
  TFeatureTreeItem* LinkedItem() const;
  // The files the last rebuild could not convert.
  const std::vector<TConversionFailure>& LastFailures() const { return FFailures; }

  QListWidget* ListBoxRefModel = nullptr;

 private:
  TFeatureTreeItem* FLinkedItem = nullptr;
  TObject* FLinkedFeature = nullptr;
  std::vector<TConversionFailure> FFailures;
};

// Makes the form known to the document's factory, and its record (kind
// afOMultiplePurpose, which has no file code: a record of the program's own,
// with the linked source) to the tree file.
void RegisterMultiplePurposeForm();
