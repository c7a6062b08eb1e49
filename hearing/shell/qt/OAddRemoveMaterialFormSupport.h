#pragma once
// What the add/remove material editors share: the target under the mouse,
// the drawing of the area the next sample would touch, and showing the
// model nodes before and after the feature while "Show orig." is held.

#include <cstdint>
#include <functional>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/MouseInput.h"

class QPushButton;
class QWidget;
class TOAddRemoveMaterialFeature;

// Sets a form's loading flag for a scope, so that the handlers of the
// controls it fills stay still.
class TAddRemoveMaterialLoadingGuard {
 public:
  explicit TAddRemoveMaterialLoadingGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TAddRemoveMaterialLoadingGuard() { Flag = Saved; }
  TAddRemoveMaterialLoadingGuard(const TAddRemoveMaterialLoadingGuard&) = delete;
  TAddRemoveMaterialLoadingGuard& operator=(const TAddRemoveMaterialLoadingGuard&) = delete;

 private:
  bool& Flag;
  bool Saved;
};

// Seconds of a steady clock; the editors' tests set their own.
using TAddRemoveMaterialClock = std::function<double()>;
double AddRemoveMaterialSteadySeconds();
// Brush samples of a drag come no closer together than this, in seconds.
constexpr double kAddRemoveMaterialSampleInterval = 0.01;

// Where the document's pick ray through window point (X, Y) meets the
// feature's output model; false without a document, an output or a hit.
bool AddRemoveMaterialTarget(TOAddRemoveMaterialFeature& feature, int32_t x, int32_t y, TVector3f& target);

// The surface of the feature's output inside the sphere around Target, as
// translucent blue triangles drawn just in front of the surface.
void DrawAddRemoveMaterialTargetArea(TOAddRemoveMaterialFeature& feature, const TVector3f& target, float radius);

// Sets the visibility of the model nodes among the feature's inputs or its
// dependants; with OlderNodes also of the older design's model nodes.
void ShowAddRemoveMaterialModelNodes(TOAddRemoveMaterialFeature& feature, bool inputs, bool visible, bool olderNodes);

// Undo (or redo) of one stroke: the other button enabled, this one disabled
// when its side is empty afterwards.
void AddRemoveMaterialStrokeButton(TOAddRemoveMaterialFeature& feature, bool undo, QPushButton* undoButton,
                                   QPushButton* redoButton);
// Drops every stroke; both buttons disabled.
void AddRemoveMaterialClearButton(TOAddRemoveMaterialFeature& feature, QPushButton* undoButton,
                                  QPushButton* redoButton);
// The form as high as its groups once their layouts took their new heights.
void FitAddRemoveMaterialForm(QWidget& form, QWidget& client);
// A mouse-up the colour map takes: its maximum capped at MaxValueMax and
// its change event fired. False when the map does not take it.
bool AddRemoveMaterialColorMapMouseUp(TOAddRemoveMaterialFeature& feature, TMouseButton button, TShiftState shift,
                                      int32_t x, int32_t y);
