#pragma once
// The edge-fillet operation form: the feature that prepares the model
// flowing through its place in the tree for an edge fillet. Holding "Show
// Original" down shows the model before it instead of the result.

#include <string>

#include "features/qt/OFeatureFormUnit.h"
#include "meshops/ivEdgeFilletComponentA.h"

class QPushButton;

class TOEdgeFilletFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOEdgeFilletFeatureForm, TOFeatureForm)

 public:
  explicit TOEdgeFilletFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);
  ~TOEdgeFilletFeatureForm() override;

  void Rebuild() override;
  // The model node above this item is shown instead of the one below while
  // Value is set; the view is redrawn.
  void SetShowOriginal(bool value);
  bool GetShowOriginal() const { return FShowOriginal; }

  QPushButton* BtnShowOriginal = nullptr;
  TivEdgeFilletComponentA ivEdgeFilletComponentA1;

 protected:
  void FormHide() override;

 private:
  bool FShowOriginal = false;
};

// Makes the form known to the document's factory, and its record (kind
// afOEdgeFillet, which has no file code: a record of the program's own) to
// the tree file.
void RegisterEdgeFilletForm();
