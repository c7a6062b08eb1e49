#pragma once
// The auto fill trigger, an operation of the older design whose form is the
// feature: it ties an extract-channel form to one fill form (a vent,
// fillet, spline cut or shape boolean form) and, when it rebuilds with
// "Auto fill enabled", has the channel fill in the placement of the fill
// form's kind from the traced ear channel. Its output is a copy of its
// input.

#include <cstdint>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QListWidget;
class TFeatureTreeItem;

class TOAutoFillTriggerFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOAutoFillTriggerFeatureForm, TOFeatureForm)

 public:
  static constexpr const char* kFailureText = "Unable to perform auto fill: %s";

  explicit TOAutoFillTriggerFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                        QWidget* window = nullptr);
  ~TOAutoFillTriggerFeatureForm() override;

  void Rebuild() override;
  // A fillet, shape boolean, vent or spline cut form becomes the fill form
  // (no dependant link); an extract-channel form the source, with this form
  // its dependant. Other items are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;

  // The live links; nil when empty or gone.
  TFeatureTreeItem* FillFormItem() const;
  TFeatureTreeItem* ExtractChannelFormItem() const;

  QListWidget* ListBoxExtractChannelForm = nullptr;
  QListWidget* ListBoxFillForm = nullptr;
  QCheckBox* CheckBoxAutoFillEnabled = nullptr;

  // The links in the tree file: the linked feature's identity while
  // linked, the stored tree position right after a read.
  int64_t refFillForm_SAVEREF = 0;            // NOLINT(readability-identifier-naming)
  int64_t refExtractChannelForm_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOAutoFillTriggerFeatureForm>& p) {
    WB_FIELD(refFillForm_SAVEREF);
    WB_FIELD(refExtractChannelForm_SAVEREF);
  }

 private:
  TFormLink FFillForm;
  TFormLink FExtractChannelForm;
};

// Makes the form known to the document's factory and its record (kind
// afOAutoFillTrigger) to the tree file.
void RegisterAutoFillTriggerForm();
