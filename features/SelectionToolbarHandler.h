#pragma once
// What the main window's selection toolbar hands its clicks to: the
// selection operation's form, or the first selection handler among the
// components of the open editor. The selection tools implement it.

#include <string>

class ISelectionToolbarHandler {
 public:
  // A button of the selection toolbar was clicked; ButtonName is its name
  // ("BtnOSelectionCircle").
  virtual void SelectionToolbarClick(const std::string& buttonName) = 0;
  // The selection operation's form deselects every entry of its selection
  // list before it takes a click; other handlers keep theirs.
  virtual void DeselectSelectionList() {}

 protected:
  ~ISelectionToolbarHandler() = default;
};
