#pragma once
// What the IGES export edition and its NURBS extraction form (lasts/qt)
// ask of each other without seeing each other's class: the form asks the
// document's skin for its step caption when Apply starts, and the skin
// hands the form the step to run after each Apply.

#include <functional>

class TObject;

// Implemented by a skin that names the NURBS form's step in the progress
// label; the form finds it by casting its document's skin.
class INurbsExportSkin {
 public:
  virtual void ShowFormStepCaption(TObject* form) = 0;

 protected:
  ~INurbsExportSkin() = default;
};

struct TNurbsExportServices {
  // Hook runs after every Apply of the NURBS extraction form (an empty one
  // clears it); false for a form of another class.
  std::function<bool(TObject* form, std::function<void()> hook)> SetAfterApply;
};

// The one table of the program, filled by the form's registration.
TNurbsExportServices& NurbsExportServices();
