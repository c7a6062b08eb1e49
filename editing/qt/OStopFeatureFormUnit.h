#pragma once
// The stop operation form: the feature passes the model flowing through its
// place in the tree on; with "Stop" checked its rebuild also closes the
// program's main window the usual way (after the current event), so that the
// user still answers the questions about unsaved documents.

#include <functional>

#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;

class TOStopFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOStopFeatureForm, TOFeatureForm)

 public:
  explicit TOStopFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOStopFeatureForm() override;

  void Rebuild() override;

  QCheckBox* ChBoxStop = nullptr;
};

// After the current event: the program's visible main window is closed (its
// close may still be refused by the user); without one the application's
// event loop ends.
void RequestProgramEnd();

// Makes the form known to the document's factory and its record (kind
// afOStop) to the tree file.
void RegisterStopForm();
