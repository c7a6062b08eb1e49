#pragma once
// The hearing-shell skin's three toolbars: process buttons (one per
// workflow step), view toggles and the exclusive active-transform buttons.
// Each kind has its own button class, so that a button tells which toolbar
// it belongs to; the tables behind them are the order the toolbars show.

#include <cstdint>
#include <string>
#include <string_view>

#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "skins/SkinToolbarUnit.h"

class IFeatureEditor;

// The colour of models without their own colour in the skin-colour view,
// and of the impression once loaded.
inline constexpr TColor kModellingSkinColour = 0x7392B5;
class TekSkinModelling;

// The window side of the skins has a process-button class of the same name:
// this unit's three classes live in a namespace of their own.
namespace EKSkinModellingUnit {

// How a process button is drawn: the step the user is in shows pressed,
// apart from the button's Down state.
enum class TProcessButtonState { Raised, Pressed };

class TProcessToolBarButton97 : public TSkinButton {
 public:
  using TSkinButton::TSkinButton;
  TProcessButtonState State = TProcessButtonState::Raised;
};

class tViewToolBarButton97 : public TSkinButton {
 public:
  using TSkinButton::TSkinButton;
};

class TActiveTransformToolBarButton97 : public TSkinButton {
 public:
  using TSkinButton::TSkinButton;
};

}  // namespace EKSkinModellingUnit

using EKSkinModellingUnit::TActiveTransformToolBarButton97;
using EKSkinModellingUnit::TProcessButtonState;
using EKSkinModellingUnit::tViewToolBarButton97;

// Each sets a new button of its kind up with its name, image and hint: empty
// caption, 36 x 36, its own hint shown. Process buttons run the skin's
// ProcessButtonClick and start disabled; view buttons run ViewButtonClick,
// toggle on their own (group = image index) and start disabled; the
// active-transform buttons form one exclusive group and start enabled.
void SetUpProcessButton(EKSkinModellingUnit::TProcessToolBarButton97& button, TekSkinModelling& skin,
                        const std::string& name, int32_t imageIndex, const std::string& hint);
void SetUpViewButton(tViewToolBarButton97& button, TekSkinModelling& skin, const std::string& name, int32_t imageIndex,
                     const std::string& hint);
void SetUpActiveTransformButton(TActiveTransformToolBarButton97& button, TekSkinModelling& skin,
                                const std::string& name, int32_t imageIndex, const std::string& hint);

// The process step a button's name stands for: the row of the process table
// ("btnEKoring" 11, which no button carries); "btnEKopenelectronics" 0
// while the material selection is hidden; any other name 18.
uint8_t ProcessStepOfButton(std::string_view name, bool materialSelectionVisible);

// The label under which the document's time measure counts a step's work;
// empty for a button without one.
std::string_view ProcessButtonTimeLabel(std::string_view name);
