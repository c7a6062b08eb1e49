#pragma once
// What the hearing-shell skin does with its material selection while it
// chooses the tree and starts: the working order file it reads and writes
// back, the materials file, and the hidden apply of the order's selection.
// The window side's form implements it; the skin holds the form by its
// object root and reaches it only through this.

#include <string>

class IHearingShellMaterialHost;
class TjaOstravaCustomization;

class IModellingOrderForm {
 public:
  // The order file the form works on; OK is enabled while it exists.
  virtual void SetWorkingOrderFile(const std::string& fileName) = 0;
  // Whether OK writes the order file back.
  virtual void SetOrderWriteBack(bool writeBack) = 0;
  // Reads the working order file into the form's records; false when it is
  // missing. Order-file errors propagate.
  virtual bool ReadWorkingOrder() = 0;
  // Loads the materials file FileName and the profiles of its vents.
  virtual void LoadMaterialsFile(const std::string& fileName) = 0;
  // Forgets the feature form it was opened over.
  virtual void ClearCallerForm() = 0;
  // Clears the selection, refills the choices from the order and applies
  // them as OK does, without showing the form.
  virtual void ApplyOrderSelectionHidden() = 0;
  // Writes its control texts and its own keys into the language store.
  virtual void RegisterOrderFormKeys(const std::string& filter) = 0;
  // The skin whose document OK carries the selection into, and the
  // customization of the shell tags; neither is owned. Without a host the
  // form only edits the order.
  virtual void SetMaterialHost(IHearingShellMaterialHost* host, const TjaOstravaCustomization* customization) = 0;

 protected:
  ~IModellingOrderForm() = default;
};
