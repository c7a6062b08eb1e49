#pragma once
// The selection handler box as the feature framework reaches it: the group
// box a form that is the feature carries to let the user mark part of a
// model with the selection toolbar and keep the marks as a replayable list.
// The form bases bind its models, forward view input and drawing to it and
// re-apply its list; the form's stored stream carries its list as a block;
// the main window hands it the toolbar's clicks. The box itself is built
// with the interactive tools; the framework knows it only through this.

#include <cstdint>

#include "features/SelectionToolbarHandler.h"
#include "features/StreamedComponent.h"
#include "platform/MouseInput.h"

class TAssemblyForm;
class TSysModel;

class ISelectionHandlerBox : public ISelectionToolbarHandler, public IStreamedComponent {
 public:
  // The document whose view the box picks in, draws into and redraws.
  virtual void SetSelectionDocument(TAssemblyForm* document) = 0;
  // The model the list is replayed from, and the one it marks (neither is
  // owned). Setting either leaves the list to be applied again.
  virtual TSysModel* GetSelectionIModel() const = 0;
  virtual void SetSelectionIModel(TSysModel* model) = 0;
  virtual TSysModel* GetSelectionOModel() const = 0;
  virtual void SetSelectionOModel(TSysModel* model) = 0;
  // The list has changes that were not replayed yet.
  virtual bool SelectionOutDated() const = 0;
  // The box is shown on its form: view input goes to it only then.
  virtual bool SelectionBoxVisible() const = 0;
  // View input in pixels, Y from the top.
  virtual void SelectionMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) = 0;
  virtual void SelectionMouseMove(TShiftState shift, int32_t x, int32_t y) = 0;
  virtual void SelectionMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) = 0;
  // The overlays, in the opaque pass (false) and the transparent pass.
  virtual void DrawSelection(bool transparent) = 0;
  // Drops the points of a curve being entered and the models' per-facet
  // marks.
  virtual void ClearInteractiveSelection() = 0;
  // Replays the list onto the output model: 0, or non-zero with the reason
  // in the box's message.
  virtual int32_t RebuildSelection() = 0;
  // Whether the operations mark the vertices of the facets they mark too.
  virtual void SetSelectionBothVerticesAndFacets(bool value) = 0;
  // Empties the list, as the box's Clear button does.
  virtual void ClearSelectionList() = 0;

 protected:
  ~ISelectionHandlerBox() = default;
};
