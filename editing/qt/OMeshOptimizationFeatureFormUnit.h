#pragma once
// The mesh-optimisation operation form: the feature that colours every
// vertex of the model flowing through its place in the tree by how much the
// surface normals around it spread (blue where flat, red from 0.3 on); the
// shape stays as it is.

#include "features/qt/OFeatureFormUnit.h"

class TOMeshOptimizationFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOMeshOptimizationFeatureForm, TOFeatureForm)

 public:
  explicit TOMeshOptimizationFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                         QWidget* window = nullptr);
  ~TOMeshOptimizationFeatureForm() override;

  void Rebuild() override;
};

// Makes the form known to the document's factory, and its record (kind
// afOMeshOpt, which has no file code: a record of the program's own) to the
// tree file.
void RegisterMeshOptimizationForm();
