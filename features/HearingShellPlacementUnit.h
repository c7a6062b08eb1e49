#pragma once
// What the hearing-shell modelling skin offers the forms that place parts
// in its shell: the tree items it has bound by their node names, its
// simplified mode, the two flags that placements set for its process
// steps, and the view button of its placement toolbar. The skin of that
// edition implements it beside TSkin; a form finds it through its
// document's skin, so that each ear's document answers for its own tree.

#include <cstdint>
#include <string_view>

class TFeatureTreeItem;

class IHearingShellPlacement {
 public:
  virtual ~IHearingShellPlacement() = default;

  // The item bound under NodeName, given by its descriptive name
  // ("Transform Electronics", "Initial Vent", "Plane Cut Faceplate",
  // "Model 15", ...) whichever naming scheme the tree uses; null when the
  // tree has no such item.
  virtual TFeatureTreeItem* NamedItem(std::string_view nodeName) const = 0;
  // The mode in which one simple electronics model stands for the shell's
  // parts.
  virtual bool GetSimplifiedMode() const = 0;
  // A placement changed in the simplified mode: the steps after it must be
  // built again.
  virtual void SetPlacementChanged(bool value) = 0;
  // The electronics moved and the faceplate view has not followed yet.
  virtual void SetGlobalChanged(bool value) = 0;
  // The placement toolbar in view mode: the view button of the current
  // mode pressed, the other view button and the placement buttons
  // released.
  virtual void PressViewButton() = 0;
  // The placement toolbar is in view mode (a view button pressed), in
  // which the steps leave their own overlays out.
  virtual bool GetViewMode() const = 0;
  // The parts that have a button of their own on the placement toolbar.
  enum class TPlacementPart : uint8_t { ppElectronics, ppExtraElectronics, ppTransducer, ppVent, ppTeleCoil };
  // The placement toolbar in model mode with Part's button pressed (the
  // view buttons and the other parts' buttons released), and Part's form
  // open for editing in place of the open one, which is accepted; nothing
  // more when Part's form is the open one or the tree lacks it.
  virtual void PressPlacementButton(TPlacementPart part) = 0;
  // Moves the workflow to Step: the steps between are built, the step's
  // editor opens.
  virtual void GoToProcessStep(uint8_t step) = 0;
};

// The sticker of the hearing-shell skin (its "Sticker Indent" item) as the
// plane-cut form's final placement sets and reads it: the side it sits on
// (0 front, 1 rear, 2 right, 3 left, -1 none) and the position of its
// offset track bar. The sticker form implements it.
class IHearingShellSticker {
 public:
  virtual ~IHearingShellSticker() = default;
  virtual void SetStickerSide(int32_t side) = 0;
  virtual int32_t GetStickerOffset() const = 0;
  virtual void SetStickerOffset(int32_t position) = 0;
};
